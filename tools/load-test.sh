#!/usr/bin/env bash
# Runs the README's test command on a fresh clone, several times in each of three loads,
# and reports every failing test with its run and each run's test time:
#   idle   nothing else started by this script
#   busy   twice as many busy loops as the machine has cores
#   build  a second fresh clone building the whole project with every core, again and
#          again (without ccache, so that it compiles)
#
#   tools/load-test.sh [--runs N] [--loads idle,busy,build] [--ref COMMIT] [--dir DIR]
#
# The clone is made of COMMIT (by default this tree's HEAD: changes not committed are
# not in it) under DIR (by default a new folder under /tmp), built once before the first
# load, then `bash tools/test.sh` runs N times (3 by default) in each load. Every run's
# output stays in DIR/logs. The busy loops and the second build end, by their process
# IDs, when a load's runs are done or the script is stopped. Exits 0 when every run passed.
set -uo pipefail

runs=3
loads=idle,busy,build
source_dir=$(cd "$(dirname "$0")/.." && pwd)
ref=HEAD
dir=""

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --loads) loads=$2; shift 2 ;;
    --ref) ref=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done

case "$runs" in ''|*[!0-9]*) echo "--runs takes a number" >&2; exit 2 ;; esac
for load in ${loads//,/ }; do
  case "$load" in idle|busy|build) ;; *) echo "unknown load: $load (idle, busy, build)" >&2; exit 2 ;; esac
done

commit=$(git -C "$source_dir" rev-parse --verify "$ref^{commit}") || { echo "no commit $ref" >&2; exit 2; }
[ -n "$dir" ] || dir=$(mktemp -d /tmp/zw6-load-test.XXXXXX)
mkdir -p "$dir"
clone="$dir/clone"
load_clone="$dir/load-clone"
logs="$dir/logs"
mkdir -p "$logs"
cores=$(nproc)

# Processes this script started to make a load: each the leader of its own process
# group, ended with the group by that ID.
load_pids=()

stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null
  done
  for pid in "${load_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  load_pids=()
}
trap 'stop_load' EXIT
trap 'stop_load; exit 130' INT TERM

start_load() {
  case "$1" in
    idle) ;;
    busy)
      for _ in $(seq $((2 * cores))); do
        setsid bash -c 'while :; do :; done' &
        load_pids+=($!)
      done
      ;;
    build)
      # Configured once; then built, cleaned and built again for as long as the load lasts.
      setsid bash -c '
        cd "$1" || exit 1
        cmake -S . -B build-load -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
        while :; do
          CCACHE_DISABLE=1 cmake --build build-load --parallel "$2" >/dev/null 2>&1
          cmake --build build-load --target clean >/dev/null 2>&1
        done' load-build "$load_clone" "$cores" >"$logs/load-build.log" 2>&1 &
      load_pids+=($!)
      ;;
  esac
}

clone_at() {
  git clone --quiet --no-hardlinks "$source_dir" "$1" && git -C "$1" checkout --quiet --detach "$commit"
}

echo "Commit $commit, cloned into $clone; logs in $logs"
[ -d "$clone/.git" ] || clone_at "$clone" || exit 1
if [[ ",$loads," == *",build,"* ]] && [ ! -d "$load_clone/.git" ]; then
  clone_at "$load_clone" || exit 1
fi

echo "Setting up and building the clone (not counted in any run)..."
if ! (cd "$clone" && bash tools/setup.sh && bash tools/build.sh) >"$logs/build.log" 2>&1; then
  echo "The clone did not build: see $logs/build.log"
  tail -20 "$logs/build.log"
  exit 1
fi

summary="$logs/summary.txt"
: >"$summary"
all_passed=1

for load in ${loads//,/ }; do
  start_load "$load"
  for run in $(seq "$runs"); do
    log="$logs/$load-$run.log"
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    (cd "$clone" && bash tools/test.sh) >"$log" 2>&1
    status=$?
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)

    # ctest's own figures: the tests' count and their time, for each ctest run (the
    # pointer tests' second run, when there was one, is a second figure).
    counted=$(grep -E "tests passed, [0-9]+ tests? failed out of" "$log" | tr '\n' ';' | sed 's/;$//')
    times=$(grep -oE "Total Test time \(real\) = *[0-9.]+ sec" "$log" | grep -oE "[0-9.]+ sec" | tr '\n' '+' | sed 's/+$//')
    failed=$(sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E "^\s+[0-9]+ - " | sed -E 's/^\s+[0-9]+ - /    /')
    second=$(sed -n '/Passed on a second run/,$p' "$log" | sed -n '2,$p' | sed 's/^ */    /')

    if [ $status -eq 0 ]; then result=passed; else result="FAILED (exit $status)"; all_passed=0; fi
    {
      echo "$load run $run: $result; test time ${times:-?}; ${counted:-no ctest summary}; load average $load_before before, $load_after after"
      [ -n "$failed" ] && echo "  failed:" && echo "$failed"
      [ -n "$second" ] && echo "  passed on a second run (pointer):" && echo "$second"
    } | tee -a "$summary"
  done
  stop_load
done

echo
echo "Summary (also in $summary):"
cat "$summary"
[ $all_passed -eq 1 ]
