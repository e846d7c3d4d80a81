#!/usr/bin/env bash
# Builds every deliverable into dist/ and checks that each one loads the way
# the editor loads it: filters and output plug-ins through the test host,
# the Lua module through lua.exe's require. Then runs the demo and packs the
# release archive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
# The display first: Wine's desktop, started with the first Wine program,
# keeps the display it found, and the demo makes real windows.
source tools/display.sh
source tools/wine-env.sh
trap 'wine_env_stop; display_stop' EXIT

host=build/windows/testhost/testhost.exe
fail=0
for f in dist/*.auf dist/*.auo; do
  [ -e "$f" ] || continue
  if tools/wine-run.sh "$host" info "$f" >/dev/null; then echo "loads: $f"; else echo "DOES NOT LOAD: $f"; fail=1; fi
done
for f in dist/*.dll; do
  [ -e "$f" ] || continue
  mod=$(basename "$f" .dll)
  if LUA_CPATH="Z:$(pwd | tr / '\\')\\dist\\?.dll" tools/wine-run.sh .deps/lua51-win32/lua.exe \
       -e "local m = require '$mod'; assert(type(m) == 'table')" >/dev/null; then
    echo "loads: $f"
  else
    echo "DOES NOT LOAD: $f"; fail=1
  fi
done
# plughost ships with the lua51.dll it imports beside it.
if tools/wine-run.sh dist/plughost/plughost.exe --help >/dev/null; then
  echo "loads: dist/plughost/plughost.exe"
else
  echo "DOES NOT LOAD: dist/plughost/plughost.exe"; fail=1
fi
[ $fail = 0 ] || exit $fail

# The demo on generated media (dist/demo/), then the release archive.
tools/demo.sh
tools/release.sh
