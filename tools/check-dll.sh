#!/usr/bin/env bash
# check-dll.sh DLL --exports A[,B] --imports X.dll[,Y.dll] [--large-address-aware]
# Passes when the DLL's export table names exactly the given functions and
# its import table names exactly the given DLLs (case-insensitive, any order),
# and, when asked, its header marks it large-address-aware.
set -euo pipefail
dll=$1; shift
want_exports= want_imports= want_laa=
while [ $# -gt 0 ]; do
  case $1 in
    --exports) want_exports=$2; shift 2 ;;
    --imports) want_imports=$2; shift 2 ;;
    --large-address-aware) want_laa=1; shift ;;
    *) echo "check-dll: unknown option $1" >&2; exit 2 ;;
  esac
done
# A 64-bit file needs the x86-64 objdump.
dump=$(i686-w64-mingw32-objdump -p "$dll" 2>/dev/null || x86_64-w64-mingw32-objdump -p "$dll")
got_imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/{print $3}' | tr 'A-Z' 'a-z' | sort -u | paste -sd, -)
got_exports=$(printf '%s\n' "$dump" |
  awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[/{print $NF; next} t{t=0}' | sort -u | paste -sd, -)
norm() { printf '%s' "$1" | tr ',' '\n' | tr 'A-Z' 'a-z' | sort -u | paste -sd, -; }
fail=0
if [ -n "$want_exports" ] && [ "$got_exports" != "$(printf '%s' "$want_exports" | tr ',' '\n' | sort -u | paste -sd, -)" ]; then
  echo "exports of $dll: got [$got_exports], want [$want_exports]"; fail=1
fi
if [ -n "$want_imports" ] && [ "$got_imports" != "$(norm "$want_imports")" ]; then
  echo "imports of $dll: got [$got_imports], want [$want_imports]"; fail=1
fi
if [ -n "$want_laa" ] && ! grep -q '^[[:space:]]*large address aware$' <<<"$dump"; then
  echo "$dll: not marked large-address-aware"; fail=1
fi
[ $fail = 0 ] && echo "$dll: exports [$got_exports], imports [$got_imports]"
exit $fail
