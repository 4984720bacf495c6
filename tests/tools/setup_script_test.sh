#!/usr/bin/env bash
# tools/setup.sh with the package tools replaced by stand-ins on PATH, so that no package
# is looked up, fetched or installed. Each case says which packages are missing and how
# often a tool finds another process holding its lock; the script must print nothing
# when all is there, wait for a lock that is let go, and give up on one that is not.
# The stand-ins keep a clock of their own, advanced by the script's sleeps: nothing
# here waits in real time.
#   setup_script_test.sh <path of tools/setup.sh>
set -uo pipefail

script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fakes=$work/bin
mkdir -p "$fakes"

# dpkg-query -W -f=... <package>: installed unless listed in $work/missing.
cat >"$fakes/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
if grep -qx "$package" "$ZW6_FAKE/missing" 2>/dev/null; then
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
printf 'install ok installed'
FAKE

# A package tool: logs its call (and whether it runs without questions), then fails
# with its lock message as often as $work/state/locked-<step> says ("always": every
# time), or with another error when $work/state/broken-<step> exists. The steps are
# apt-get-update, apt-get-install and debconf-set-selections.
cat >"$fakes/package-tool" <<'FAKE'
#!/usr/bin/env bash
tool=$(basename "$0")
step=$tool
if [ "$tool" = apt-get ]; then
  for a in "$@"; do case "$a" in update|install) step=apt-get-$a ;; esac; done
fi
echo "$step $* frontend=${DEBIAN_FRONTEND:-}" >>"$ZW6_FAKE/calls"
if [ "$tool" = debconf-set-selections ]; then cat "${!#}" >>"$ZW6_FAKE/selections"; fi

count_file=$ZW6_FAKE/locked-$step
if [ -f "$count_file" ]; then
  left=$(cat "$count_file")
  if [ "$left" = always ] || [ "$left" -gt 0 ]; then
    [ "$left" = always ] || echo $(( left - 1 )) >"$count_file"
    case $step in
      apt-get-update)
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 812 (apt-get)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2 ;;
      apt-get-install)
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 901 (unattended-upgr)" >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2 ;;
      *)
        echo 'debconf: DbDriver "config": /var/cache/debconf/config.dat is locked by another process: Resource temporarily unavailable' >&2 ;;
    esac
    exit 100
  fi
fi
if [ -f "$ZW6_FAKE/broken-$step" ]; then
  echo "E: Unable to locate package ${!#}" >&2
  exit 100
fi
exit 0
FAKE
ln -s package-tool "$fakes/apt-get"
ln -s package-tool "$fakes/debconf-set-selections"

# The clock: sleep advances it, date reads it.
cat >"$fakes/sleep" <<'FAKE'
#!/usr/bin/env bash
echo $(( $(cat "$ZW6_FAKE/clock") + ${1%.*} )) >"$ZW6_FAKE/clock"
FAKE
cat >"$fakes/date" <<'FAKE'
#!/usr/bin/env bash
if [ "${1:-}" = +%s ]; then echo $(( 1000000 + $(cat "$ZW6_FAKE/clock") )); else exec /bin/date "$@"; fi
FAKE
# Not root in a test run either way: sudo runs the command as it is.
cat >"$fakes/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
chmod +x "$fakes"/*

failures=0
fail() { echo "FAILED: $case_name: $*"; failures=$(( failures + 1 )); }

# run_case <name> <missing packages> <setup of locks...>: runs the script in a fresh
# state; leaves its status, output and the stand-ins' log for the checks.
run_case() {
  case_name=$1
  rm -rf "$work/state"
  mkdir -p "$work/state"
  export ZW6_FAKE=$work/state
  echo 0 >"$ZW6_FAKE/clock"
  : >"$ZW6_FAKE/calls"
  printf '%s\n' ${2:+$2} >"$ZW6_FAKE/missing"   # one package a line
  shift 2
  for setting in "$@"; do
    echo "${setting#*=}" >"$ZW6_FAKE/${setting%%=*}"
  done
  PATH="$fakes:$PATH" bash "$script" >"$work/out" 2>"$work/err"
  status=$?
}
calls() { grep -c "^$1 " "$ZW6_FAKE/calls"; }
clock() { cat "$ZW6_FAKE/clock"; }

# Everything installed: silent, and no package tool runs.
run_case "all present" ""
[ "$status" -eq 0 ] || fail "status $status"
if [ -s "$work/out" ] || [ -s "$work/err" ]; then fail "printed: $(cat "$work/out" "$work/err")"; fi
[ ! -s "$ZW6_FAKE/calls" ] || fail "ran: $(cat "$ZW6_FAKE/calls")"

# Locks that the automatic updates let go of after a while: every step waits its turn,
# the user is told once, and the packages are installed.
run_case "locks let go" "xdotool valgrind" \
  locked-apt-get-update=3 locked-apt-get-install=2 locked-debconf-set-selections=1
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
[ "$(calls debconf-set-selections)" -eq 2 ] || fail "debconf-set-selections ran $(calls debconf-set-selections) times"
[ "$(calls apt-get-update)" -eq 4 ] || fail "update ran $(calls apt-get-update) times"
[ "$(calls apt-get-install)" -eq 3 ] || fail "install ran $(calls apt-get-install) times"
grep -q "^apt-get-install .*install -y -qq --no-install-recommends valgrind xdotool frontend=noninteractive$" "$ZW6_FAKE/calls" \
  || fail "install call: $(grep apt-get-install "$ZW6_FAKE/calls" | tail -1)"
grep -q "DPkg::Lock::Timeout=" "$ZW6_FAKE/calls" || fail "apt is not asked to wait for dpkg's lock"
[ "$(grep -c "jackd/tweak_rt_limits boolean false" "$ZW6_FAKE/selections")" -eq 2 ] \
  || fail "the answer for jackd2 did not reach every try: $(cat "$ZW6_FAKE/selections")"
[ "$(grep -ci "waiting" "$work/err")" -eq 3 ] || fail "expected one note per locked step: $(cat "$work/err")"
if [ "$(clock)" -le 0 ] || [ "$(clock)" -ge 300 ]; then fail "waited $(clock) s"; fi

# A lock that is never let go: the script gives up after the few minutes it promises,
# with apt's own words and its own, and installs nothing.
run_case "lock held" "xdotool" locked-apt-get-update=always
[ "$status" -ne 0 ] || fail "succeeded"
[ "$(calls apt-get-install)" -eq 0 ] || fail "installed while the lists were locked"
if [ "$(clock)" -lt 300 ] || [ "$(clock)" -gt 310 ]; then fail "gave up after $(clock) s"; fi
grep -q "Could not get lock /var/lib/apt/lists/lock" "$work/err" || fail "apt's message is not shown: $(cat "$work/err")"
grep -q "stayed locked" "$work/err" || fail "no word of the wait: $(cat "$work/err")"

# Any other failure ends the script at once.
run_case "other failure" "xdotool" broken-apt-get-install=1
[ "$status" -ne 0 ] || fail "succeeded"
[ "$(calls apt-get-install)" -eq 1 ] || fail "install ran $(calls apt-get-install) times"
[ "$(clock)" -eq 0 ] || fail "waited $(clock) s"
grep -q "Unable to locate package" "$work/err" || fail "apt's message is not shown: $(cat "$work/err")"
if grep -qi "waiting\|stayed locked" "$work/err"; then fail "spoke of a lock: $(cat "$work/err")"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all cases passed"
