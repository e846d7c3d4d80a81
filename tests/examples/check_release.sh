#!/usr/bin/env bash
# check_release.sh WORKDIR: packs the release archive from dist/ into WORKDIR
# with tools/release.sh and checks what a user unpacks: the layout, the
# Japanese readme (valid Shift-JIS, CR LF, its sections), the licence, that
# every DLL and program of ours has a version resource naming this release,
# that each imports only DLLs that Windows ships (and lua51.dll for the
# module and plughost), and that the unpacked plughost runs with the
# lua51.dll beside it. Also checks that a missing piece stops the packing
# with one line. tonebarrow's 64-bit helper and the 64-bit GainPan likewise.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
rm -rf "$work" && mkdir -p "$work"
version=$(tr -d ' \r\n' < "$root/VERSION")
zipfile=$work/aviutl-plugins-$version.zip
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# A dist/ without stillwick.auo: one line on stderr, non-zero, no archive.
mkdir -p "$work/partial/gain_pan"
mkdir -p "$work/partial/plughost"
for f in tonebarrow.auf tonebarrow_bridge64.exe crossmere.auf Kinmatch_Module.dll gain_pan/gain_pan.dll \
         gain_pan/gain_pan64.dll plughost/plughost.exe plughost/lua51.dll; do
  [ -f "$root/dist/$f" ] && cp "$root/dist/$f" "$work/partial/$f"
done
if "$root/tools/release.sh" --dist "$work/partial" --out "$work/partial.zip" 2>"$work/err.txt" >/dev/null; then
  bad "release.sh succeeded without stillwick.auo"
fi
[ "$(wc -l < "$work/err.txt")" = 1 ] && grep -q 'missing .*stillwick.auo' "$work/err.txt" ||
  bad "release.sh's complaint is not one line naming the missing file: $(cat "$work/err.txt")"
[ ! -e "$work/partial.zip" ] && [ -z "$(ls -A "$work" | grep '\.part$' || true)" ] || bad "a partial archive was left behind"

"$root/tools/release.sh" --out "$zipfile" >/dev/null || { echo "FAIL: release.sh did not pack dist/"; exit 1; }

want="Kinmatch_Module.dll
LICENSE.txt
README_en.txt
crossmere.auf
gain_pan/gain_pan.dll
gain_pan/gain_pan64.dll
plughost/lua51.dll
plughost/plughost.exe
plughost/tonebarrow_bridge64.exe
readme.txt
stillwick.auo
tonebarrow.auf
tonebarrow_bridge64.exe"
got=$(unzip -Z1 "$zipfile" | LC_ALL=C sort)
[ "$got" = "$(printf '%s\n' "$want" | LC_ALL=C sort)" ] || bad "archive holds [$(echo $got)], want [$(echo $want)]"

x=$work/unpacked
mkdir -p "$x" && (cd "$x" && unzip -q "$zipfile")

# Japanese readme: Shift-JIS (code page 932) through and through, every line
# ended by CR LF, and the sections users look for.
readme=$x/readme.txt
if ! iconv -f CP932 -t UTF-8 "$readme" > "$work/readme.utf8" 2>/dev/null; then
  bad "readme.txt is not valid Shift-JIS"
else
  grep -q "$(printf '\xef\xbf\xbd')" "$work/readme.utf8" && bad "readme.txt holds unmapped bytes"
  for section in 動作環境 インストール アンインストール 各プラグインの設定 \
                 tonebarrow.auf crossmere.auf stillwick.auo Kinmatch_Module.dll gain_pan.dll plughost.exe; do
    grep -q "$section" "$work/readme.utf8" || bad "readme.txt has no '$section'"
  done
fi
lf=$(tr -cd '\n' < "$readme" | wc -c)
crlf=$(grep -c $'\r$' "$readme" || true)
cr=$(tr -cd '\r' < "$readme" | wc -c)
[ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ] && [ "$cr" = "$lf" ] || bad "readme.txt: $lf LF, $crlf CR LF, $cr CR: want CR LF only"
[ -z "$(tail -c 2 "$readme" | od -An -c | grep -v '\\r  \\n')" ] || bad "readme.txt does not end in CR LF"
for f in README_en.txt LICENSE.txt; do
  [ "$(tr -cd '\n' < "$x/$f" | wc -c)" = "$(grep -c $'\r$' "$x/$f" || true)" ] || bad "$f does not end its lines in CR LF"
done
for f in 'plughost\plughost.exe' 'plughost\lua51.dll' 'plughost audio' 'plughost output' 'plughost lua'; do
  grep -qF "$f" "$x/README_en.txt" || bad "README_en.txt does not mention $f"
done
grep -q "Lua.org, PUC-Rio" "$x/LICENSE.txt" || bad "LICENSE.txt does not carry Lua's notice for plughost/lua51.dll"
grep -q "MIT License" "$x/LICENSE.txt" && grep -q "Copyright (c) .* the plug-in authors" "$x/LICENSE.txt" ||
  bad "LICENSE.txt is not the MIT licence of the plug-in authors"

# Every DLL and program: a version resource for this release (but Lua's own
# lua51.dll), system imports only.
system_dlls="kernel32.dll user32.dll gdi32.dll gdiplus.dll comctl32.dll comdlg32.dll advapi32.dll shell32.dll ole32.dll msvcrt.dll"
while IFS= read -r -d '' dll; do
  rel=${dll#"$x"/}
  base=$(basename "$dll")
  allowed=$system_dlls
  case $base in Kinmatch_Module.dll|plughost.exe) allowed="$allowed lua51.dll" ;; esac
  for imp in $( (i686-w64-mingw32-objdump -p "$dll" 2>/dev/null || x86_64-w64-mingw32-objdump -p "$dll") | awk '/DLL Name:/{print tolower($3)}' | sort -u); do
    case " $allowed " in *" $imp "*) ;; *) bad "$rel imports $imp, which Windows does not ship" ;; esac
  done
  [ "$rel" = plughost/lua51.dll ] && continue
  rc=$(i686-w64-mingw32-windres -i "$dll" -O rc 2>/dev/null || x86_64-w64-mingw32-windres -i "$dll" -O rc 2>/dev/null ||
       true)
  value() { printf '%s\n' "$rc" | sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\$/\1/p"; }
  printf '%s\n' "$rc" | grep -q VERSIONINFO || { bad "$rel has no version resource"; continue; }
  [ "$(value ProductName)" = aviutl-plugins ] || bad "$rel: ProductName '$(value ProductName)'"
  [ "$(value ProductVersion)" = "$version" ] || bad "$rel: ProductVersion '$(value ProductVersion)', want $version"
  [ "$(value FileVersion)" = "$version" ] || bad "$rel: FileVersion '$(value FileVersion)', want $version"
  [ "$(value OriginalFilename)" = "$base" ] || bad "$rel: OriginalFilename '$(value OriginalFilename)'"
  [ -n "$(value FileDescription)" ] || bad "$rel: no FileDescription"
  printf '%s\n' "$rc" | grep -q "FILEVERSION $(echo "$version" | sed 's/\./, /g'), 0" || bad "$rel: numeric FILEVERSION is not $version"
done < <(find "$x" -type f \( -name '*.dll' -o -name '*.auf' -o -name '*.auo' -o -name '*.exe' \) -print0)

# The unpacked plughost starts with its own lua51.dll (it imports it) and
# loads a plug-in from the archive.
if PLUGHOST_EXE=$x/plughost/plughost.exe "$root/tools/plughost.sh" info "$x/crossmere.auf" >"$work/info.txt" 2>&1; then
  grep -q "audio filter Crossmere" "$work/info.txt" || bad "the unpacked plughost's info: $(cat "$work/info.txt")"
else
  bad "the unpacked plughost does not run: $(cat "$work/info.txt")"
fi

[ $fail = 0 ] && echo "release archive ok: $zipfile"
exit $fail
