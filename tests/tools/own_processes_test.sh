#!/usr/bin/env bash
# The scripts that start an Xvfb and a wineserver stop only their own.
# tools/demo.sh --out / stops right after setting both up (it will not
# clear / for its results), which is enough to see what it leaves behind:
#   on its own (no display, no caller's wineserver): nothing of its own
#   may be left running, neither its Xvfb nor the prefix's wineserver;
#   run by a script that owns the wineserver and a display (as tools/build.sh
#   and the tests run it): it must leave both running for its caller.
# A scratch Wine prefix of its own marks what the runs start: every process
# they start carries WINEPREFIX=that prefix in its environment.
# Usage: own_processes_test.sh SCRATCH_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$1
rm -rf "$dir" && mkdir -p "$dir"
pfx=$dir-wineprefix  # kept between runs: made once
fail=0
bad() { echo "FAIL $*"; fail=1; }

# The Xvfb and Wine processes whose environment names the scratch prefix.
ours() {
  local p c
  for p in /proc/[0-9]*; do
    { read -r c <"$p/comm"; } 2>/dev/null || continue
    case $c in Xvfb|wineserver*|*.exe) ;; *) continue ;; esac
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$pfx" && echo "${p#/proc/} $c"
  done
}
settle() { for _ in $(seq 50); do [ -z "$(ours)" ] && return; sleep 0.1; done; }

env -u DISPLAY -u WINE_ENV_OWNER WINEPREFIX="$pfx" "$root/tools/demo.sh" --out / >"$dir/alone.txt" 2>&1
[ $? = 2 ] || bad "demo.sh --out / on its own: $(cat "$dir/alone.txt")"
settle
left=$(ours)
[ -z "$left" ] || bad "demo.sh on its own left running: $(echo $left)"

(
  unset DISPLAY WINE_ENV_OWNER
  export WINEPREFIX=$pfx
  source "$root/tools/display.sh"
  source "$root/tools/wine-env.sh" >/dev/null
  "$root/tools/demo.sh" --out / >"$dir/nested.txt" 2>&1
  [ $? = 2 ] || bad "demo.sh --out / under a caller: $(cat "$dir/nested.txt")"
  xdpyinfo >/dev/null 2>&1 || bad "demo.sh under a caller stopped the caller's display $DISPLAY"
  wineserver -k 2>/dev/null || bad "demo.sh under a caller stopped the caller's wineserver"
  display_stop
  exit $fail
) || fail=1
exit $fail
