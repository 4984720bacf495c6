#!/usr/bin/env bash
# Builds the VST3 plug-in and installs it where Linux hosts look for it (~/.vst3).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/build.sh ZW6II_VST3

build_dir=${ZW6_BUILD_DIR:-build}
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/ZW6-II.vst3"
cp -r "$build_dir/ZW6II_artefacts/RelWithDebInfo/VST3/ZW6-II.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/ZW6-II.vst3"
