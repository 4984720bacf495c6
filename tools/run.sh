#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/build.sh ZW6II_Standalone

build_dir=${ZW6_BUILD_DIR:-build}
exec "$build_dir/ZW6II_artefacts/RelWithDebInfo/Standalone/ZW6-II" "$@"
