#!/usr/bin/env bash
# plughost with no X display at all, through tools/plughost.sh (Wine's null
# display driver): info, audio (the filters make their real windows),
# output (the real PNG writer) and lua (on the picture output wrote) each
# succeed; config, whose windows a person answers, stops with one line,
# unless its dialog is filled in from the command line.
# Run by plain Wine with no display, audio says what is missing and what
# runs without it, in one line.
# Usage: no_display_test.sh PLUGHOST_EXE CROSSMERE_AUF STILLWICK_AUO KINMATCH_DIR SCRATCH_DIR
set -u
export PLUGHOST_EXE=$1
crossmere=$2 stillwick=$3 kinmatch=$4 dir=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$dir" && mkdir -p "$dir"
unset DISPLAY
fail=0

"$root/tests/headless/make_wav.sh" "$dir/in.wav" 4800
printf 'assert(w == 64 and h == 48)\nlocal K = require("Kinmatch_Module")\nprint("frame", K.SetColor(data, w, h, 0, 0, 8, 8, true, 0xFF0000, 1))\n' >"$dir/s.lua"

# check WHAT WANT_CODE FILE_THAT_MUST_EXIST_OR_- plughost-args...
check() {
  local what=$1 want=$2 file=$3; shift 3
  "$root/tools/plughost.sh" "$@" >"$dir/out.txt" 2>"$dir/err.txt" </dev/null
  local code=$?
  if [ $code != "$want" ]; then
    echo "FAIL $what: exit $code, want $want; stderr: $(cat "$dir/err.txt")"; fail=1
  elif [ "$file" != - ] && [ ! -s "$file" ]; then
    echo "FAIL $what: no $file"; fail=1
  else
    echo "ok   $what: $(tr -d '\r' <"$dir/out.txt" | head -n 1)"
  fi
}
check info 0 - info "$crossmere"
check audio 0 "$dir/out.wav" audio --in "$dir/in.wav" --out "$dir/out.wav" --fps 30 --quiet \
  --filter "$crossmere" --track 0=3 --check 0=1 --filter "$crossmere" --track 0=3 --check 0=0
cmp -s "$dir/in.wav" "$dir/out.wav" || { echo "FAIL audio: the store and the mix did not give back the input"; fail=1; }
check output 0 "$dir/frame_00001.png" output --plugin "$stillwick" --save "$dir/frame.png" --test-pattern 2x64x48 --quiet
check lua 0 "$dir/framed.png" lua "$dir/s.lua" --image "$dir/frame_00001.png" --out "$dir/framed.png" --lua-path "$kinmatch"

check config 1 - config --plugin "$stillwick" --out "$dir/s.rec"
lines=$(tr -d '\r' <"$dir/err.txt")
if [ "$(printf '%s\n' "$lines" | wc -l)" != 1 ] || [[ $lines != "plughost: config "*"needs a display"* ]]; then
  echo "FAIL config: want one line saying it needs a display, got [$lines]"; fail=1
fi
[ ! -e "$dir/s.rec" ] || { echo "FAIL config: wrote a record"; fail=1; }
# Filled in from the command line, the dialog needs nobody at the screen.
check "config --dialog-text" 0 "$dir/filled.rec" config --plugin "$stillwick" --dialog-text 100=_%03d --out "$dir/filled.rec"
"$root/tools/wine-run.sh" "$PLUGHOST_EXE" audio --in "$dir/in.wav" --out "$dir/plain.wav" --fps 30 --quiet \
  --filter "$crossmere" >"$dir/out.txt" 2>"$dir/err.txt" </dev/null
code=$? lines=$(tr -d '\r' <"$dir/err.txt")
if [ $code != 1 ] || [ "$(printf '%s\n' "$lines" | wc -l)" != 1 ] || [[ $lines != *"no X display"*"tools/plughost.sh"* ]]; then
  echo "FAIL plain Wine: want exit 1 and one line naming the missing display and tools/plughost.sh, got $code [$lines]"; fail=1
else
  echo "ok   plain Wine: $lines"
fi
exit $fail
