# Sourced: makes sure an X display is there for windows and dialogs under
# Wine. Uses $DISPLAY when it answers, else starts Xvfb on :77 and stops it
# when the sourcing shell exits.
if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  export DISPLAY=:77
  if ! xdpyinfo >/dev/null 2>&1 && ! [ -e /tmp/.X11-unix/X77 ]; then
    Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null' EXIT
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X77 ] && break; sleep 0.1; done
  fi
fi
