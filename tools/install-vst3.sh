#!/usr/bin/env bash
# Builds the VST3 plug-in and installs it where Linux hosts look for it (~/.vst3).
# tools/install-plugins.sh installs the LV2 plug-in beside it.
set -euo pipefail
exec bash "$(dirname "$0")/install-plugins.sh" vst3
