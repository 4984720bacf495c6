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
  lv2-dev lilv-utils liblilv-dev jalv ardour sordi
  libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev
  setbfree valgrind
  jackd2
  xvfb xauth x11-utils xdotool xclip imagemagick
  locales
)

# A fresh machine often runs its automatic updates just when this script does: the
# package tools are then locked by another process for a while. Every step waits for
# them up to this long before giving up.
lock_wait_seconds=300
lock_retry_seconds=5

# Runs a package tool; while it fails because another process holds one of the package
# manager's locks (dpkg's, the package lists', the download folder's, debconf's
# database), tries again until lock_wait_seconds have passed since the first try. Any
# other failure, or a lock still held then, ends the script with the tool's own words.
# The tool's normal output goes where the caller sends it; its error output is shown
# once it has finished.
retry_while_locked() {
  local errors deadline status locked told=""
  errors=$(mktemp)
  deadline=$(( $(date +%s) + lock_wait_seconds ))
  while true; do
    status=0
    "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 0
    fi
    locked=""
    if grep -qiE "could not get lock|unable to lock|unable to acquire the dpkg frontend lock|is locked by another process" "$errors"; then
      locked=1
    fi
    if [ -z "$locked" ] || [ "$(date +%s)" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      if [ -n "$locked" ]; then
        echo "The package manager stayed locked by another process for $(( lock_wait_seconds / 60 )) minutes; run this again once it has finished." >&2
      fi
      return "$status"
    fi
    if [ -z "$told" ]; then
      echo "Another process is using the package manager (automatic updates?): waiting up to $(( lock_wait_seconds / 60 )) minutes for it to finish." >&2
      told=1
    fi
    sleep "$lock_retry_seconds"
  done
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Through env, so that the settings reach the tools under sudo too, which clears the
  # caller's environment. Messages in English: they are matched above.
  tool=(env DEBIAN_FRONTEND=noninteractive LC_ALL=C)
  if [ "$(id -u)" -ne 0 ]; then tool=(sudo "${tool[@]}"); fi
  # apt waits for dpkg's lock by itself, not for the lists and download locks.
  apt=("${tool[@]}" apt-get -o "DPkg::Lock::Timeout=$lock_wait_seconds")

  # jackd2 asks whether to allow real-time priority; the tests run it without. Given as
  # a file, so that a second try reads it again.
  selections=$(mktemp)
  trap 'rm -f "$selections"' EXIT
  chmod 644 "$selections"
  echo "jackd2 jackd/tweak_rt_limits boolean false" >"$selections"
  retry_while_locked "${tool[@]}" debconf-set-selections "$selections"

  retry_while_locked "${apt[@]}" update -qq
  retry_while_locked "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
