#!/usr/bin/env bash
# Runs every test once. A failure is a failure, with one exception: the tests labelled
# "pointer" drive the display's one shared pointer, where a window of the desktop can
# still take an event; when nothing but such tests failed, they run once more, and a pass
# on that second run is printed as such.
#   tools/run-ctest.sh BUILD_DIR [ctest options...]
set -uo pipefail

build_dir=$1
shift

ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
status=$?
[ $status -eq 0 ] && exit 0

failed_log="$build_dir/Testing/Temporary/LastTestsFailed.log"
[ -f "$failed_log" ] || exit $status

failed=$(cut -d: -f2- "$failed_log" | sort -u)
pointer=$(ctest --test-dir "$build_dir" -N -L pointer | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u)
others=$(comm -23 <(printf '%s\n' "$failed") <(printf '%s\n' "$pointer") | sed '/^$/d')

if [ -n "$others" ]; then
  exit $status
fi

echo
echo "Only tests that drive the shared pointer failed; they run once more:"
printf '  %s\n' $failed
ctest --test-dir "$build_dir" --output-on-failure -L pointer --rerun-failed
status=$?
if [ $status -eq 0 ]; then
  echo "Passed on a second run (pointer-driven, shared display):"
  printf '  %s\n' $failed
fi
exit $status
