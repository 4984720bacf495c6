#!/bin/bash
# Retakes the help pages' pictures from the running surface into resources/help/.
# Builds the generator, runs it on a virtual display with a throwaway settings folder
# (so that the pictures show the factory state and your own settings stay untouched),
# then rebuild the program to embed the new pictures. Look at every picture afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
bash tools/build.sh zw6_help_pictures
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    xvfb-run -a -s "-screen 0 1280x1024x24" ./build/tools/help-pictures/zw6_help_pictures resources/help
