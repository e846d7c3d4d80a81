#!/usr/bin/env bash
# wine-fonts.sh: in the Wine prefix $WINEPREFIX, makes the Japanese UI faces
# the plug-ins' windows ask for answer with the Japanese fonts tools/setup.sh
# installs from Debian (IPA Gothic and IPA P Gothic): the settings dialogs'
# ＭＳ Ｐゴシック and ＭＳ ゴシック, and MS UI Gothic, the face Wine's Japanese
# "MS Shell Dlg" (DEFAULT_GUI_FONT) maps to. Without them Wine falls back
# to whatever font covers Shift-JIS, proportional faces included, or to
# boxes when none does. Wine's own font replacements
# (HKCU\Software\Wine\Fonts\Replacements), once per prefix.
#
# Also Marlett, the symbol font Wine's title bars draw their buttons with
# (without it they read "0 1 r"): Debian's fonts-wine puts it in
# /usr/share/wine/fonts, where this Wine does not look, so it goes into the
# prefix's own fonts folder, which Wine reads at every start.
set -euo pipefail
: "${WINEPREFIX:?wine-fonts: WINEPREFIX is not set}"
marlett=${WINE_MARLETT:-/usr/share/wine/fonts/marlett.ttf}
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/marlett.ttf" ]; then
  [ -f "$marlett" ] || { echo "wine-fonts: $marlett is missing (fonts-wine)" >&2; exit 1; }
  mkdir -p "$fonts"
  cp "$marlett" "$fonts/marlett.ttf"
fi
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
