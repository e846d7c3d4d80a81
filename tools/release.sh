#!/usr/bin/env bash
# Packs the release archive dist/<name>-<version>.zip from what
# tools/build.sh left in dist/: the four deliverables and tonebarrow's
# 64-bit helper at the top, the example effect (both builds) and the
# command-line host (with its lua51.dll) each in a folder of its own, the
# readmes and the licence.
#
#   tools/release.sh [--dist DIR] [--out FILE.zip]
#
# Fails with one line when a piece is missing; the zip is written under a
# temporary name and renamed, so no half-written archive is left.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=aviutl-plugins
version=$(tr -d ' \r\n' < "$root/VERSION")
dist=$root/dist
out=
while [ $# -gt 0 ]; do
  case $1 in
    --dist) dist=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "release: unknown option $1" >&2; exit 2 ;;
  esac
done
out=${out:-$dist/$name-$version.zip}
command -v zip >/dev/null || { echo "release: zip is not installed (tools/setup.sh installs it)" >&2; exit 1; }

# archive path <- source
pieces=(
  "tonebarrow.auf=$dist/tonebarrow.auf"
  "tonebarrow_bridge64.exe=$dist/tonebarrow_bridge64.exe"
  "crossmere.auf=$dist/crossmere.auf"
  "stillwick.auo=$dist/stillwick.auo"
  "Kinmatch_Module.dll=$dist/Kinmatch_Module.dll"
  "gain_pan/gain_pan.dll=$dist/gain_pan/gain_pan.dll"
  "gain_pan/gain_pan64.dll=$dist/gain_pan/gain_pan64.dll"
  "plughost/plughost.exe=$dist/plughost/plughost.exe"
  "plughost/lua51.dll=$dist/plughost/lua51.dll"
  "plughost/tonebarrow_bridge64.exe=$dist/plughost/tonebarrow_bridge64.exe"
  "readme.txt=$root/docs/readme.txt"
  "README_en.txt=$root/docs/README_en.txt"
  "LICENSE.txt=$root/docs/LICENSE.txt"
)
for p in "${pieces[@]}"; do
  src=${p#*=}
  [ -f "$src" ] || { echo "release: missing $src (tools/build.sh builds dist/)" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for p in "${pieces[@]}"; do
  dst=$stage/${p%%=*} src=${p#*=}
  mkdir -p "$(dirname "$dst")"
  case $dst in
    */README_en.txt|*/LICENSE.txt) sed 's/\r*$/\r/' "$src" > "$dst" ;;  # CR LF for Notepad
    *) cp "$src" "$dst" ;;
  esac
done

# Every entry gets the time of the last commit (or of VERSION outside a
# checkout), so the same inputs give the same archive byte for byte.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || stat -c %Y "$root/VERSION")
find "$stage" -type f -exec touch -d "@$stamp" {} +

mkdir -p "$(dirname "$out")"
tmp=$(dirname "$out")/.$(basename "$out").part
rm -f "$tmp"
# -D: no folder entries, -X: no Unix extra fields; order: deliverables first.
(cd "$stage" && TZ=UTC zip -q -D -X "$tmp" tonebarrow.auf tonebarrow_bridge64.exe crossmere.auf stillwick.auo \
   Kinmatch_Module.dll gain_pan/gain_pan.dll gain_pan/gain_pan64.dll plughost/plughost.exe plughost/lua51.dll \
   plughost/tonebarrow_bridge64.exe readme.txt README_en.txt LICENSE.txt) || { rm -f "$tmp"; echo "release: zip failed" >&2; exit 1; }
mv -f "$tmp" "$out"
echo "release: $out"
