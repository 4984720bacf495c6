#!/usr/bin/env bash
# Builds and runs the benchmarks: the memory of one instance and the real-time factors
# of the fixed workloads, then the side-by-side run against the setBfree LV2 plug-in
# (skipped with a note when the "setbfree" package is not installed).
#   bash bench/run.sh [--seconds S]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ZW6_BUILD_DIR:-build}
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench zw6_bench_peer >/dev/null

"$build_dir/bench/zw6_bench" "$@"
"$build_dir/bench/zw6_bench_peer" "$@"
