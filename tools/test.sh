#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/build.sh

build_dir=${ZW6_BUILD_DIR:-build}
# Tests that open windows need a display: a virtual one, unless one is given. Every test
# runs once; only the tests that drive the display's shared pointer get a second run
# after a failure (tools/run-ctest.sh says when one needed it).
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash tools/run-ctest.sh "$build_dir" "$@"
else
  exec bash tools/run-ctest.sh "$build_dir" "$@"
fi
