#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/build.sh

build_dir=${ZW6_BUILD_DIR:-build}
# Tests that open windows need a display: a virtual one, unless one is given. Tests that
# drive the pointer share that display and can lose an event under heavy parallel load,
# so a failed test runs once more; a real fault fails both times.
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
else
  exec ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
fi
