#!/usr/bin/env bash
# check_demo.sh BUILD_DIR WORKDIR: runs the demo on the plug-ins in dist/
# into WORKDIR (its own checks compare the sound with what the chain must
# give, bit for bit) and checks what it leaves; and that a tree without the
# host stops it with one line naming what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if "$root/tools/demo.sh" --build "$work/no-such-tree" --out "$work/none" 2>"$work/err.txt" >/dev/null; then
  bad "the demo ran without a host"
fi
[ "$(wc -l < "$work/err.txt")" = 1 ] && grep -q 'missing .*plughost.exe' "$work/err.txt" ||
  bad "a missing host is not one line naming it: $(cat "$work/err.txt")"

"$root/tools/demo.sh" --build "$build" --out "$work/demo" > "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
for f in effect.wav effect64.wav routed.wav parallel.wav recoloured.png audio.png stillwick.png kinmatch.png gain_pan_editor.png; do
  [ -s "$work/demo/$f" ] || bad "the demo left no $f"
done
for kind in opaque alpha; do
  n=$(find "$work/demo/stillwick_$kind" -name 'frame_*.png' | wc -l)
  [ "$n" = 60 ] || bad "stillwick_$kind holds $n frames"
done
# The opacity run writes pictures half as wide, with an alpha channel.
w=$(od -An -tu1 -j16 -N4 "$work/demo/stillwick_alpha/frame_00000.png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
[ "$w" = 160 ] || bad "stillwick_alpha's frames are $w wide, want 160"
[ -z "$(find "$work/demo" -name '*.part' -o -name '*.tmp')" ] || bad "temporary files left behind"
exit $fail
