#!/usr/bin/env bash
# Configures (once) and builds ZW6-II into ./build with Ninja and ccache.
#   tools/build.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ZW6_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

jobs=${ZW6_JOBS:-$(nproc)}
if [ $# -gt 0 ]; then
  cmake --build "$build_dir" --parallel "$jobs" --target "$@"
else
  cmake --build "$build_dir" --parallel "$jobs"
fi
