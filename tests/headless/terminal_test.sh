#!/usr/bin/env bash
# plughost on a terminal: script(1) gives it a pseudo-terminal, which Wine
# makes its console, so the console side of console.h is what runs. The
# crossmere check box's name (code page 932 in the DLL) must reach the UTF-8
# terminal as its own characters, and an output job's progress line must
# read in the media's time and percent.
# Usage: terminal_test.sh PLUGHOST_EXE CROSSMERE_AUF FRAME_LOG_AUO SCRATCH_DIR
set -u
exe=$1 crossmere=$2 plugin=$3 dir=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$dir"
mkdir -p "$dir"

fail() {
  echo "terminal_test: $*"
  exit 1
}
on_terminal() {
  local line
  line=$(printf '%q ' "$root/tools/wine-run.sh" "$exe" "$@")
  # The terminal's own codes (cursor on and off) taken out.
  script -qec "$line" /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr '\r' '\n'
}

info=$(on_terminal info "$crossmere")
grep -q "check 0 ルーティングへ出力 default 1" <<<"$info" || fail "the check box's name is not readable: $info"

# 4000 frames at 30 fps are 2:13 of media; the job takes over a second.
# A short save name: the terminal wraps what passes its width.
cd "$dir" || fail "no $dir"
job=$(on_terminal output --plugin "$plugin" --save log.txt --test-pattern 4000x320x240)
grep -Eq '^[0-9]+:[0-9]{2} of 2:13 \([0-9]{1,2}%\)(, [0-9]+:[0-9]{2} left)? *$' <<<"$job" ||
  fail "no progress line in time and percent: $job"
grep -q "^log.txt: 4000 frames of 320x240" <<<"$job" || fail "the job did not end: $job"
echo "ok"
