#!/usr/bin/env bash
# dll_tables.sh Kinmatch_Module.dll: the module must import exactly
# KERNEL32.dll, msvcrt.dll and lua51.dll (the OpenMP run time linked in) and
# export only luaopen_Kinmatch_Module.
set -euo pipefail
export LC_ALL=C
dump=$(i686-w64-mingw32-objdump -p "$1")
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/{print $3}' | sort | paste -sd' ' -)
exports=$(printf '%s\n' "$dump" |
  awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[/{print $NF; next} t{t=0}' |
  paste -sd' ' -)
status=0
if [ "$imports" != "KERNEL32.dll lua51.dll msvcrt.dll" ]; then
  echo "imports: got [$imports]"; status=1
fi
if [ "$exports" != "luaopen_Kinmatch_Module" ]; then
  echo "exports: got [$exports]"; status=1
fi
[ $status = 0 ] && echo "imports [$imports], exports [$exports]"
exit $status
