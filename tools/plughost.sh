#!/usr/bin/env bash
# plughost.sh COMMAND ARGS...: runs plughost.exe under Wine from a Linux
# shell, with or without an X display; the arguments are plughost's own.
#
# With an X display that answers, plughost runs in the build tree's Wine
# prefix on that display, as the tests run it. Without one (DISPLAY unset,
# or nothing answering there) it runs under Wine's null display driver in a
# prefix of its own (build/wineprefix-null, made on first use), where
# windows exist but nobody sees them: `audio`, `output`, `info` and `lua`
# work the same, and `config`, whose windows a person answers, says in one
# line that it needs a display. Nothing is left running: that prefix's
# wineserver ends a few seconds after the last run.
#
#   PLUGHOST_EXE       the program (default: the build tree's, else dist/plughost/)
#   WINEPREFIX         the prefix used with a display (default build/wineprefix)
#   PLUGHOST_NULL_PREFIX  the prefix used without one (default build/wineprefix-null)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${PLUGHOST_EXE:-}
if [ -z "$exe" ]; then
  for exe in "$root/build/windows/headless/plughost.exe" "$root/dist/plughost/plughost.exe"; do
    [ -f "$exe" ] && break
  done
fi
[ -f "$exe" ] || { echo "plughost: $exe is missing (tools/build.sh builds it)" >&2; exit 1; }
command -v wine >/dev/null || { echo "plughost: Wine is not installed (tools/setup.sh installs it)" >&2; exit 1; }

display_answers() {
  [ -n "${DISPLAY:-}" ] || return 1
  command -v xdpyinfo >/dev/null || return 0   # cannot ask: take DISPLAY at its word
  xdpyinfo >/dev/null 2>&1
}

export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
if display_answers; then
  export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
  "$root/tools/wine-fonts.sh" || true
else
  # The null driver is the prefix's choice (HKCU\Software\Wine\Drivers,
  # Graphics), read when its desktop starts: a prefix of its own keeps it
  # from every prefix that has a display. Made once, under a lock, since
  # several runs may start at once.
  export WINEPREFIX=${PLUGHOST_NULL_PREFIX:-$root/build/wineprefix-null}
  unset DISPLAY
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if ! grep -qs '"Graphics"="null"' "$WINEPREFIX/user.reg"; then
      echo "plughost: making the Wine prefix $WINEPREFIX (once)" >&2
      LC_ALL=ja_JP.UTF-8 wineboot -i </dev/null >/dev/null 2>&1 || true
      LC_ALL=ja_JP.UTF-8 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
      "$root/tools/wine-fonts.sh"
      wineserver -k 2>/dev/null || true   # its desktop was made before the setting
      wineserver -w
      grep -qs '"Graphics"="null"' "$WINEPREFIX/user.reg" || {
        echo "plughost: could not set up $WINEPREFIX for Wine's null display driver" >&2; exit 1; }
    fi
    "$root/tools/wine-fonts.sh"   # a prefix made before a font was added gets it too
  ) 9>"$WINEPREFIX.lock"
fi
# Wine's own services, started detached first: a service started by the run
# itself would keep the caller's output pipe open after plughost ends.
LC_ALL=ja_JP.UTF-8 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec env LC_ALL=ja_JP.UTF-8 wine "$exe" "$@"
