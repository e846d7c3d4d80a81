#!/usr/bin/env bash
# The test effects' entry exports are what each variant's name says, and
# they need nothing but system DLLs (a missing run-time DLL would make every
# load fail for the wrong reason).
set -euo pipefail
dir=$1
check=$(cd "$(dirname "$0")/../../.." && pwd)/tools/check-dll.sh
sys=KERNEL32.dll,USER32.dll,msvcrt.dll
"$check" "$dir/tbfx_stereo.dll" --exports VSTPluginMain --imports $sys
"$check" "$dir/tbfx_main_only.dll" --exports main --imports $sys
"$check" "$dir/tbfx_both.dll" --exports VSTPluginMain,main --imports $sys
"$check" "$dir/tbfx_no_entry.dll" --exports PluginEntry --imports $sys
n=0
for f in "$dir"/tbfx_*.dll; do
  extra=$( (i686-w64-mingw32-objdump -p "$f" 2>/dev/null || x86_64-w64-mingw32-objdump -p "$f") | awk '/DLL Name:/{print tolower($3)}' |
          grep -vxE 'kernel32.dll|user32.dll|msvcrt.dll' || true)
  if [ -n "$extra" ]; then echo "$f imports $extra"; exit 1; fi
  n=$((n + 1))
done
[ $n -ge 20 ] || { echo "only $n test effects in $dir"; exit 1; }
echo "$n test effects import only system DLLs"
# The -ffast-math effect really links GCC's crtfastmath.o, whose constructor
# sets MXCSR (ldmxcsr) while the DLL loads; its own code sets no modes.
if ! (i686-w64-mingw32-objdump -d "$dir/tbfx_fast_math.dll" 2>/dev/null || x86_64-w64-mingw32-objdump -d "$dir/tbfx_fast_math.dll") |
     awk '/^[0-9a-f]+ <.*>:$/{fn=$2} /ldmxcsr/ && fn ~ /set_fast_math/{found=1} END{exit !found}'; then
  echo "tbfx_fast_math.dll has no ldmxcsr in crtfastmath's start-up"; exit 1
fi
echo "tbfx_fast_math.dll sets MXCSR from crtfastmath's start-up"
