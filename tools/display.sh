# Sourced: makes sure an X display answers for windows and dialogs under
# Wine. Keeps $DISPLAY when it answers, else starts an Xvfb of this run's
# own on a free display number (Xvfb picks it: two trees building at once
# never share or stop each other's display) and stops it when the sourcing
# shell exits (display_stop, for a caller's own EXIT trap, does the same;
# both leave alone a display this run did not start).
display_stop() { [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true; }
if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  unset DISPLAY
  display_fifo=$(mktemp -u)
  mkfifo "$display_fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  display_number=
  read -r -t 10 display_number <"$display_fifo" || true
  rm -f "$display_fifo"
  if [ -z "$display_number" ]; then
    kill "$xvfb_pid" 2>/dev/null
    echo "display: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=:$display_number
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "display: Xvfb did not answer on $DISPLAY" >&2; return 1; }
fi
