#!/usr/bin/env bash
# Builds and runs the benchmarks: the memory of one instance and the real-time factors
# of the fixed workloads, then the side-by-side run against the setBfree LV2 plug-in
# (skipped with a note when the "setbfree" package is not installed), which also counts
# the same cells in instructions under callgrind when valgrind is installed: unlike the
# times, those do not depend on the core or the machine's load. The surface benchmark measures what the
# instrument costs while it waits (zw6_bench_surface), and the resting benchmark what the
# standalone program costs left open, beside setBfree's JACK program (zw6_bench_resting).
#   bash bench/run.sh [--seconds S] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."

# The plug-in hosts open a display connection: without one, run under a virtual display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null && [ -z "${ZW6_BENCH_XVFB:-}" ]; then
  exec env ZW6_BENCH_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi

build_dir=${ZW6_BUILD_DIR:-build}
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench zw6_bench_peer >/dev/null

"$build_dir/bench/zw6_bench" "$@"
"$build_dir/bench/zw6_bench_peer" "$@"

# Reading, saving and merging settings files of growing numbers of keys.
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench_settings >/dev/null
"$build_dir/bench/zw6_bench_settings"

# The MIDI file player's share of the time played with the costliest files we know, and
# what loading the MIDI files that used to freeze the program costs.
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench_fileplayer zw6_bench_midiload >/dev/null
"$build_dir/bench/zw6_bench_fileplayer"
"$build_dir/bench/zw6_bench_midiload"

# Restoring host states: parameter rows, one long unsaved script, many of them.
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench_state >/dev/null
"$build_dir/bench/zw6_bench_state"

# The idle cost: the editor's CPU resting and animated, shown, hidden and closed, the
# wake-ups of every thread at rest, the standalone program with no audio device. It
# needs a display: a virtual one when there is none.
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench_surface >/dev/null
surface=("$build_dir/bench/zw6_bench_surface")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  surface=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "${surface[@]}")
fi
"${surface[@]}" || echo "surface benchmark failed"

# The standalone program at rest, a fresh process per run: without a device and under a
# JACK server of its own, beside setBfree's JACK program on the same server when the
# "setbfree" package is installed.
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench_resting >/dev/null
resting=("$build_dir/bench/zw6_bench_resting")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  resting=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "${resting[@]}")
fi
"${resting[@]}" || echo "resting program benchmark failed"

# The processor at rest, a block every period with the thread asleep in between (as a
# sound server paces it), beside the same blocks one after another.
ZW6_JOBS=${ZW6_JOBS:-$(nproc)} bash tools/build.sh zw6_bench_paced >/dev/null
"$build_dir/bench/zw6_bench_paced"
"$build_dir/bench/zw6_bench_paced" --unpaced 1
