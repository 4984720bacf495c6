#!/usr/bin/env bash
# Builds the plug-ins and installs them where Linux hosts look for them: the VST3 bundle
# in ~/.vst3, the LV2 bundle in ~/.lv2. Both by default; name one to install it alone.
#   tools/install-plugins.sh [vst3] [lv2]
#
# The installed binaries are stripped (some 10 MB each): the build's carry some 120 MB
# of debug information besides, which a host has no use for. That information is kept
# apart, in ZW6_DEBUG_DIR (build/installed-debug by default) under the installed
# file's own path, and each binary names its file by a .gnu_debuglink, so a debugger
# told of the folder finds it:
#   gdb -iex "set debug-file-directory $PWD/build/installed-debug:/usr/lib/debug" ...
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
debug_dir=${ZW6_DEBUG_DIR:-$build_dir/installed-debug}
mkdir -p "$debug_dir"
debug_dir=$(cd "$debug_dir" && pwd)

# Strips one installed binary, its debug information first copied into the debug
# folder under the binary's own absolute path (where gdb looks for a debug link's file
# in each debug-file-directory), and links the binary to it.
strip_keeping_debug() {
  local binary debug
  binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  debug="$debug_dir$binary.debug"
  mkdir -p "$(dirname "$debug")"
  objcopy --only-keep-debug "$binary" "$debug"
  chmod a-x "$debug"
  strip --strip-debug --strip-unneeded "$binary"
  objcopy --add-gnu-debuglink="$debug" "$binary"
}

artefacts="$build_dir/ZW6II_artefacts/RelWithDebInfo"
for format in "${formats[@]}"; do
  case "$format" in
    vst3) bundle="$artefacts/VST3/ZW6-II.vst3"; folder="$HOME/.vst3" ;;
    lv2) bundle="$artefacts/LV2/ZW6-II.lv2"; folder="$HOME/.lv2" ;;
  esac
  installed="$folder/$(basename "$bundle")"
  mkdir -p "$folder"
  rm -rf "$installed"
  cp -r "$bundle" "$folder/"
  while IFS= read -r -d '' binary; do
    strip_keeping_debug "$binary"
  done < <(find "$installed" -type f -name '*.so' -print0)
  echo "Installed $installed ($(du -sh "$installed" | cut -f1); debug information in $debug_dir$(cd "$folder" && pwd)/)"
done
