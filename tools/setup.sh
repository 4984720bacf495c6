#!/usr/bin/env bash
# Installs every Debian package that building, testing and running ZW6-II need.
# Idempotent: when everything is present it prints nothing and changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev
  libfreetype-dev libfontconfig1-dev libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxtst-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  lv2-dev lilv-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  setbfree valgrind
  jackd2
  xvfb xauth x11-utils xdotool imagemagick
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to allow real-time priority; the tests run it without.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
