#!/usr/bin/env bash
# Builds the VST3 plug-in and installs it, stripped, where Linux hosts look for it
# (~/.vst3): tools/install-plugins.sh, which installs the LV2 plug-in beside it and says
# where the debug information goes.
set -euo pipefail
exec bash "$(dirname "$0")/install-plugins.sh" vst3
