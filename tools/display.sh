# Sourced: makes sure an X display answers for windows and dialogs under
# Wine. Keeps $DISPLAY when it answers, else starts Xvfb on :77 and stops it
# when the sourcing shell exits.
if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  export DISPLAY=:77
  if ! xdpyinfo >/dev/null 2>&1; then
    rm -f /tmp/.X77-lock /tmp/.X11-unix/X77  # left by an Xvfb that died
    Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null' EXIT
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "display: Xvfb did not start on :77" >&2; return 1; }
  fi
fi
