# Sourced: the Wine prefix of the build tree, made once and kept warm by a
# persistent wineserver for the sourcing shell's lifetime. The outermost
# script that sources this owns that wineserver (WINE_ENV_OWNER names it
# to the scripts it runs): wine_env_stop, called from its EXIT trap, ends
# the wineserver only there, so the demo run by the build or by a test
# never stops the server its caller and the other tests still use.
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
wine_env_owner=0
if [ -z "${WINE_ENV_OWNER:-}" ] || ! kill -0 "$WINE_ENV_OWNER" 2>/dev/null; then
  export WINE_ENV_OWNER=$$
  wine_env_owner=1
fi
# The pid of the wineserver serving this prefix (it works in a folder named
# after the prefix's device and inode), empty when none runs.
wine_server_pid() {
  local dir pid
  dir="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
  for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in */"$dir") echo "$pid"; return 0 ;; esac
  done
}
wine_env_stop() { [ "$wine_env_owner" != 1 ] || wineserver -k 2>/dev/null || true; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: making the prefix $WINEPREFIX (once)"
  env LC_ALL=ja_JP.UTF-8 wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# The prefix's settings for the tests and the tools. A wineserver that dies
# loses what it had not saved yet, so they are checked on disk, and a
# server that changed them is ended cleanly once (it saves on its way out).
# wine_env_prepare runs again after a server died (tools/test.sh).
wine_env_prepare() {
  local changed=0
  wineserver -p 2>/dev/null || true
  # No window manager runs on Xvfb: a managed top-level window that is hidden
  # or destroyed makes Wine wait 2 s for an answer that never comes, so every
  # dialog or message box a test closes would cost 2 s; and nobody draws a
  # managed window's caption. Unmanaged, both are Wine's own. The check is for
  # the prefix-wide key itself: the test programs set the same value under
  # AppDefaults keys of their own, which must not count for it.
  if ! awk '/^\[/ { in_key = ($0 ~ /^\[Software\\\\Wine\\\\X11 Driver\]/) }
            in_key && /^"Managed"="N"/ { found = 1 } END { exit !found }' "$WINEPREFIX/user.reg" 2>/dev/null; then
    env LC_ALL=ja_JP.UTF-8 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
    changed=1
  fi
  # The Japanese UI faces answer with the Japanese fonts from Debian.
  grep -qs '^\[Software\\\\Wine\\\\Fonts\\\\Replacements\]' "$WINEPREFIX/user.reg" || changed=1
  "$(dirname "${BASH_SOURCE[0]}")/wine-fonts.sh" || echo "wine: could not set the Japanese font replacements" >&2
  if [ "$changed" = 1 ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p 2>/dev/null || true
  fi
  # Start Wine's services now, detached: a service started by a test would
  # keep that test's output pipe open and ctest would wait on it forever.
  env LC_ALL=ja_JP.UTF-8 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
wine_env_prepare
