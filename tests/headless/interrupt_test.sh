#!/usr/bin/env bash
# Ctrl+C at the terminal during `plughost output`. Under Wine the terminal's
# SIGINT becomes the console's Ctrl+C event, as a Windows console sends it.
# The job must stop at the plug-in's next abort question (the plug-in still
# closing its file after a whole line), and the run end with one line on
# stderr and exit status 1.
# Usage: interrupt_test.sh PLUGHOST_EXE FRAME_LOG_AUO SCRATCH_DIR
set -u
exe=$1 plugin=$2 dir=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$dir"
mkdir -p "$dir"
frames=1000000  # far more than run before the interrupt
log=$dir/job.txt

"$root/tools/wine-run.sh" "$exe" output --plugin "$plugin" --save "$log" \
  --test-pattern "${frames}x64x64" >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!
# Well into the job: the log grows in steps of its stdio buffer.
for _ in $(seq 1 400); do
  [ "$(stat -c %s "$log" 2>/dev/null || echo 0)" -gt 16384 ] && break
  sleep 0.05
done
kill -INT "$pid"
wait "$pid"
code=$?

fail() {
  echo "interrupt_test: $*"
  echo "stderr was:"
  cat "$dir/err.txt"
  exit 1
}
[ "$code" -eq 1 ] || fail "exit status $code, not 1"
[ "$(tr -d '\r' <"$dir/err.txt")" = "plughost: interrupted; the job was aborted" ] || fail "not the one line"
head -1 "$log" | grep -q "^job 64 64 $frames " || fail "no job line in the plug-in's file"
last=$(tail -1 "$log")
[[ $last =~ ^frame\ ([0-9]+)\ [0-9]+$ ]] || fail "the file ends in a cut line: $last"
[ "${BASH_REMATCH[1]}" -lt $((frames - 1)) ] || fail "the job ran to its end"
[ "$(tail -c 1 "$log" | od -An -c | tr -d ' ')" = '\n' ] || fail "no newline at the end"
echo "interrupted after frame ${BASH_REMATCH[1]} of $frames"
