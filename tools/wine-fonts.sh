#!/usr/bin/env bash
# wine-fonts.sh: in the Wine prefix $WINEPREFIX, makes the Japanese UI faces
# the plug-ins' windows ask for answer with the Japanese fonts tools/setup.sh
# installs from Debian (IPA Gothic and IPA P Gothic): the settings dialogs'
# ＭＳ Ｐゴシック and ＭＳ ゴシック, and MS UI Gothic, the face Wine's Japanese
# "MS Shell Dlg" (DEFAULT_GUI_FONT) maps to. Without them Wine falls back
# to whatever font covers Shift-JIS, proportional faces included, or to
# boxes when none does. Wine's own font replacements
# (HKCU\Software\Wine\Fonts\Replacements), once per prefix.
set -euo pipefail
: "${WINEPREFIX:?wine-fonts: WINEPREFIX is not set}"
grep -qs '^\[Software\\\\Wine\\\\Fonts\\\\Replacements\]' "$WINEPREFIX/user.reg" && exit 0
reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
# regedit reads a UTF-16 file whatever the locale; the face names are Unicode.
{ printf '\xff\xfe'; sed 's/$/\r/' <<'X' | iconv -f UTF-8 -t UTF-16LE; } >"$reg"
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"ＭＳ ゴシック"="IPAGothic"
"MS Gothic"="IPAGothic"
X
LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all wine regedit /S "Z:$(printf '%s' "$reg" | tr / '\\')" </dev/null >/dev/null 2>&1
