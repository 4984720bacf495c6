#!/usr/bin/env bash
# Builds the plug-ins and installs them where Linux hosts look for them: the VST3 bundle
# in ~/.vst3, the LV2 bundle in ~/.lv2. Both by default; name one to install it alone.
#   tools/install-plugins.sh [vst3] [lv2]
set -euo pipefail
cd "$(dirname "$0")/.."

formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(vst3 lv2)

targets=()
for format in "${formats[@]}"; do
  case "$format" in
    vst3) targets+=(ZW6II_VST3) ;;
    lv2) targets+=(ZW6II_LV2) ;;
    *) echo "unknown format: $format (vst3 or lv2)" >&2; exit 2 ;;
  esac
done

bash tools/setup.sh
bash tools/build.sh "${targets[@]}"

build_dir=${ZW6_BUILD_DIR:-build}
artefacts="$build_dir/ZW6II_artefacts/RelWithDebInfo"
for format in "${formats[@]}"; do
  case "$format" in
    vst3) bundle="$artefacts/VST3/ZW6-II.vst3"; folder="$HOME/.vst3" ;;
    lv2) bundle="$artefacts/LV2/ZW6-II.lv2"; folder="$HOME/.lv2" ;;
  esac
  mkdir -p "$folder"
  rm -rf "$folder/$(basename "$bundle")"
  cp -r "$bundle" "$folder/"
  echo "Installed $folder/$(basename "$bundle")"
done
