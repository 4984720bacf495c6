#!/usr/bin/env bash
# Builds the artwork generator (once, into build-artwork/) and redraws every widget image
# into resources/images/.   tools/artwork/generate.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=build-artwork
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S tools/artwork -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" --parallel "${ZW6_JOBS:-$(nproc)}"

mkdir -p resources/images
"$build_dir/zw6_artwork_artefacts/Release/zw6_artwork" resources/images
