#!/usr/bin/env bash
# The demo: runs the plug-ins in dist/ through the command-line host on
# generated media and leaves the results in dist/demo/.
#
#   tools/demo.sh [--build DIR] [--out DIR] [--docs]
#
#   --build DIR  the Windows build tree with plughost.exe and demo_media.exe
#                (default build/windows, what tools/build.sh builds)
#   --out DIR    where the results go (default dist/demo)
#   --docs       also copies the README's pictures into docs/images/
#
# A missing piece (a plug-in, the host, the helper) or a failing step stops
# it with one line and a non-zero exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/windows
docs=0
out=$root/dist/demo
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --docs) docs=1; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo: unknown option $1" >&2; exit 2 ;;
  esac
done
dist=$root/dist
host=$build/headless/plughost.exe
media=$build/examples/demo_media/demo_media.exe

need() { [ -f "$1" ] || { echo "demo: missing $1 ($2)" >&2; exit 1; }; }
need "$dist/crossmere.auf" "tools/build.sh builds it"
need "$dist/tonebarrow.auf" "tools/build.sh builds it"
need "$dist/stillwick.auo" "tools/build.sh builds it"
need "$dist/Kinmatch_Module.dll" "tools/build.sh builds it"
need "$dist/gain_pan/gain_pan.dll" "the example effect; tools/build.sh builds it"
need "$dist/gain_pan/gain_pan64.dll" "the example effect for 64-bit hosts; tools/build.sh builds it"
need "$dist/tonebarrow_bridge64.exe" "tonebarrow's 64-bit helper; tools/build.sh builds it"
need "$host" "the command-line host; build the plughost target"
need "$media" "the demo's helper; build the demo_media target"

# Wine with its prefix, and a display: the host makes real filter windows.
source "$root/tools/display.sh"
source "$root/tools/wine-env.sh"
wine_run() { "$root/tools/wine-run.sh" "$@"; }

# step "what" command...: runs one step; on failure prints one line with the
# step and the command's last complaint, and stops.
log=$(mktemp)
trap 'rm -f "$log" "$log.out"; wine_env_stop; display_stop' EXIT
step() {
  local what=$1; shift
  if ! "$@" >"$log.out" 2>"$log"; then
    echo "demo: $what failed: $(grep -v '^\s*$' "$log" | tail -n 1)" >&2
    exit 1
  fi
}

case $out in /|"$root"|"$dist"|"$root"/docs*) echo "demo: will not clear $out for its results" >&2; exit 2 ;; esac
rm -rf "$out"
mkdir -p "$out/input/frames" "$out/stillwick_opaque" "$out/stillwick_alpha"
step "making the media" wine_run "$media" inputs "$out/input"

# Sound: GainPan at -6 dB, panned hard right, width 100 %, kept in
# tonebarrow's project record the way the editor keeps it, made with no
# screen: tonebarrow's button 1 chooses the effect, then its parameters are
# set by name (VST 2 values from 0 to 1: gain 540 of 720 steps, pan 200 of
# 200, width 100 of 200).
step "making tonebarrow's record" wine_run "$host" config --filter "$dist/tonebarrow.auf" --press 1 \
  --choose "$dist/gain_pan/gain_pan.dll" --out "$out/tonebarrow.rec"
step "setting GainPan in the record" wine_run "$host" params "$out/tonebarrow.rec" --set Gain=0.75 --set Pan=1 --set Width=0.5
grep -q 'Gain .* -6\.0 dB' "$log.out" && grep -q 'Pan .* R100' "$log.out" ||
  { echo "demo: GainPan's record does not read -6.0 dB, R100: $(tr -d '\r' < "$log.out")" >&2; exit 1; }
effect=(--filter "$dist/tonebarrow.auf" --project-in "$out/tonebarrow.rec")
store=(--filter "$dist/crossmere.auf" --track 0=0 --check 0=1)
mix=(--filter "$dist/crossmere.auf" --track 0=0 --check 0=0)
audio() { wine_run "$host" audio --in "$out/input/tone.wav" --fps 30 --quiet "$@"; }
step "GainPan alone" audio --out "$out/effect.wav" "${effect[@]}"
step "the routed chain" audio --out "$out/routed.wav" "${store[@]}" "${effect[@]}" "${mix[@]}"
step "the parallel chain" audio --out "$out/parallel.wav" "${store[@]}" "${mix[@]}" "${effect[@]}" "${mix[@]}"
# The store leaves silence for the effect, and the mix adds the untouched
# sound back: the routed chain must give back the input exactly.
step "checking the routed chain" wine_run "$media" same "$out/input/tone.wav" "$out/routed.wav"
step "checking GainPan's sound" wine_run "$media" expect-effect "$out/input/tone.wav" "$out/effect.wav" -6.0 100 100 0 1600
step "checking the parallel chain" wine_run "$media" expect-effect "$out/input/tone.wav" "$out/parallel.wav" -6.0 100 100 1 1600
# The same settings with the 64-bit GainPan, which tonebarrow runs in its
# helper process: the same sound, sample for sample.
step "making tonebarrow's record for the 64-bit GainPan" wine_run "$host" config --filter "$dist/tonebarrow.auf" \
  --press 1 --choose "$dist/gain_pan/gain_pan64.dll" --out "$out/tonebarrow64.rec"
# plughost is a 32-bit process and cannot load a 64-bit effect to learn
# its names: the same values by index (gain 0, pan 1, width 2).
step "setting the 64-bit GainPan in its record" wine_run "$host" params "$out/tonebarrow64.rec" \
  --set 0=0.75 --set 1=1 --set 2=0.5
step "64-bit GainPan through tonebarrow's helper" audio --out "$out/effect64.wav" \
  --filter "$dist/tonebarrow.auf" --project-in "$out/tonebarrow64.rec"
step "checking the 64-bit GainPan's sound" wine_run "$media" same "$out/effect.wav" "$out/effect64.wav"

# Pictures: 60 frames through stillwick, opaque and with the right half as
# opacity, its records made by filling in its dialog (100 the number
# pattern, 101 the opacity box) with no one at the screen.
step "writing stillwick's records" wine_run "$host" config --plugin "$dist/stillwick.auo" --dialog-text 100=_%05d \
  --dialog-check 101=0 --out "$out/stillwick_opaque.rec"
step "writing stillwick's records" wine_run "$host" config --plugin "$dist/stillwick.auo" --dialog-text 100=_%05d \
  --dialog-check 101=1 --out "$out/stillwick_alpha.rec"
step "stillwick, opaque" wine_run "$host" output --plugin "$dist/stillwick.auo" --frames "$out/input/frames" \
  --save "$out/stillwick_opaque/frame.png" --config "$out/stillwick_opaque.rec" --quiet
step "stillwick, right half as opacity" wine_run "$host" output --plugin "$dist/stillwick.auo" \
  --frames "$out/input/frames" --save "$out/stillwick_alpha/frame.png" --config "$out/stillwick_alpha.rec" --quiet
for kind in opaque alpha; do
  n=$(find "$out/stillwick_$kind" -name 'frame_*.png' | wc -l)
  [ "$n" = 60 ] || { echo "demo: stillwick ($kind) wrote $n frames, not 60" >&2; exit 1; }
done

# Colour: the scene recoloured toward the colour measured on the reference.
step "Kinmatch" wine_run "$host" lua "$root/examples/demo_media/recolour.lua" --image "$out/input/stacked.png" \
  --out "$out/recoloured_stacked.png" --lua-path "$dist"
reference=$(grep -m1 '^reference colour' "$log.out" | tr -d '\r' || true)
step "cropping the scene" wine_run "$media" crop "$out/recoloured_stacked.png" "$out/recoloured.png" 160

step "drawing the pictures" wine_run "$media" pictures "$out"
step "picturing GainPan's editor" wine_run "$media" editor "$dist/gain_pan/gain_pan.dll" "$out/gain_pan_editor.png"
if [ $docs = 1 ]; then
  mkdir -p "$root/docs/images"
  cp "$out/audio.png" "$out/stillwick.png" "$out/kinmatch.png" "$out/gain_pan_editor.png" "$root/docs/images/"
fi

info() { wine_run "$media" wavinfo "$1" 2>/dev/null | tr -d '\r'; }
rel() { echo "${1#"$root"/}"; }
echo "demo: results in $(rel "$out")/"
echo "  $(rel "$out")/input/                 generated media: tone.wav, frames/ (60), scene.png, reference.png"
echo "  $(rel "$out")/effect.wav             GainPan alone (-6 dB, pan R100): $(info "$out/effect.wav")"
echo "  $(rel "$out")/effect64.wav           the same with the 64-bit GainPan in tonebarrow's helper process: equals effect.wav"
echo "  $(rel "$out")/routed.wav             crossmere store 0 > tonebarrow + GainPan > crossmere mix 0: equals the input"
echo "  $(rel "$out")/parallel.wav           store 0 > mix 0 > tonebarrow + GainPan > mix 0 (dry + effect): $(info "$out/parallel.wav")"
echo "  $(rel "$out")/stillwick_opaque/      60 PNG frames, opaque"
echo "  $(rel "$out")/stillwick_alpha/       60 PNG frames, right half as opacity"
echo "  $(rel "$out")/recoloured.png         the scene matched to the reference by Kinmatch (${reference:-reference colour not printed})"
echo "  $(rel "$out")/audio.png, stillwick.png, kinmatch.png, gain_pan_editor.png   pictures of the above$([ $docs = 1 ] && echo ', copied to docs/images/')"
