#!/usr/bin/env bash
# plughost audio and output end to end, through tools/plughost.sh as a user
# runs it, with file and folder names in a script other than ASCII. Each
# NAME given makes a folder NAME/ holding the input NAME.wav; then
#   audio  NAME/NAME.wav -> NAME/出力/NAME.wav through crossmere's store and
#          mix (which must give back the input byte for byte),
#   output stillwick writes NAME/コマ/NAME_0000N.png (3 frames), and reads
#          that folder back with --frames into NAME/再/NAME_0000N.png,
# and nothing else appears: no file under a name the conversion mangled.
# A name the plug-in's ANSI code page (932) cannot hold (café) cannot reach
# stillwick: output must refuse it with one line and write nothing, while
# audio, whose files are plughost's own, still works.
# Usage: foreign_names_test.sh PLUGHOST_EXE CROSSMERE_AUF STILLWICK_AUO SCRATCH_DIR NAME...
set -u
export PLUGHOST_EXE=$1
crossmere=$2 stillwick=$3 dir=$4
shift 4
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$dir" && mkdir -p "$dir"
fail=0
bad() { echo "FAIL $*"; fail=1; }
run() {
  "$root/tools/plughost.sh" "$@" >"$dir/out.txt" 2>"$dir/err.txt" </dev/null || {
    bad "$name: plughost $1 exit $?: $(tr -d '\r' <"$dir/err.txt")"; return 1; }
}

for name in "$@"; do
  d=$dir/$name failed_before=$fail
  fail=0
  mkdir -p "$d/出力" "$d/コマ" "$d/再"
  "$root/tests/headless/make_wav.sh" "$d/$name.wav" 4800
  if run audio --in "$d/$name.wav" --out "$d/出力/$name.wav" --fps 30 --quiet \
       --filter "$crossmere" --track 0=5 --check 0=1 --filter "$crossmere" --track 0=5 --check 0=0; then
    cmp -s "$d/$name.wav" "$d/出力/$name.wav" || bad "$name: audio did not write $d/出力/$name.wav as its input"
  fi
  if ! printf '%s' "$name" | iconv -f UTF-8 -t CP932 >/dev/null 2>&1; then
    if "$root/tools/plughost.sh" output --plugin "$stillwick" --save "$d/コマ/$name.png" --test-pattern 3x32x24 \
         --quiet >"$dir/out.txt" 2>"$dir/err.txt" </dev/null; then
      bad "$name: output took a name code page 932 cannot hold"
    fi
    [ "$(wc -l <"$dir/err.txt")" = 1 ] || bad "$name: output's refusal is not one line: $(cat "$dir/err.txt")"
    [ -z "$(ls -A "$d/コマ")" ] || bad "$name: output wrote $(ls "$d/コマ")"
    rmdir "$d/コマ" "$d/再"
    want=$(printf '%s\n' "./$name.wav" "./出力/$name.wav" | LC_ALL=C sort | tr '\n' ' ')
  elif run output --plugin "$stillwick" --save "$d/コマ/$name.png" --test-pattern 3x32x24 --quiet &&
     run output --plugin "$stillwick" --frames "$d/コマ" --save "$d/再/$name.png" --quiet; then
    for k in 0 1 2; do
      cmp -s "$d/コマ/${name}_0000$k.png" "$d/再/${name}_0000$k.png" ||
        bad "$name: frame $k is not in コマ/ and 再/ as ${name}_0000$k.png, the same picture"
    done
  fi
  [ -d "$d/コマ" ] && want=$(printf '%s\n' "./$name.wav" "./出力/$name.wav" ./コマ/"${name}"_0000{0,1,2}.png \
                           ./再/"${name}"_0000{0,1,2}.png | LC_ALL=C sort | tr '\n' ' ')
  got=$(cd "$d" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "$want" ] || bad "$name: files [$got], want [$want]"
  [ -z "$(find "$dir" -maxdepth 1 -mindepth 1 ! -name "$name" ! -name '*.txt' -newer "$d/$name.wav")" ] ||
    bad "$name: something was written beside its folder: $(find "$dir" -maxdepth 1 -mindepth 1 -newer "$d/$name.wav")"
  [ $fail = 0 ] && echo "ok   $name"
  [ $failed_before = 0 ] || fail=1
done
exit $fail
