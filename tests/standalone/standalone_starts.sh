#!/usr/bin/env bash
# Starts the standalone program with a fresh home and checks that it comes up: it stays
# running and writes its settings folder (global settings, program bank, sub-presets).
set -u
program="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$program" >"$home/out.log" 2>&1 &
pid=$!

folder="$home/.config/Velstrand/ZW6-II"
for _ in $(seq 1 200); do
  if [ -f "$folder/ZW6-II.globals" ] && [ -f "$folder/ZW6II.programs" ] && [ -f "$folder/ROT_Presets.xml" ]; then
    break
  fi
  sleep 0.1
done
sleep 1

if ! kill -0 "$pid" 2>/dev/null; then
  echo "the standalone program ended by itself"; cat "$home/out.log"; exit 1
fi
kill "$pid"; sleep 0.5; kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

for f in ZW6-II.globals ZW6II.programs ROT_Presets.xml REV_Presets.xml; do
  [ -f "$folder/$f" ] || { echo "missing $f"; exit 1; }
done
echo "1 passed, 0 failed"
