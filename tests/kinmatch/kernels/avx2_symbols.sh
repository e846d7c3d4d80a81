#!/usr/bin/env bash
# avx2_symbols.sh NM OBJECT...: the objects built for AVX2 (names holding
# "avx2") must define no global code but their kernels. An inline function
# of a shared header compiled there could be the copy the linker keeps, and
# would then run AVX2 code on machines without it; this machine could not
# tell, so the check is on the symbols.
set -euo pipefail
nm=$1; shift
IFS=';' read -r -a objects <<< "$*"  # ctest hands a CMake list as one argument
fail=0 seen=0
for obj in "${objects[@]}"; do
  case $obj in *avx2*) ;; *) continue ;; esac
  seen=1
  symbols=$("$nm" -C --defined-only -g "$obj")
  # Code only (T, W, i): data such as the exception personality's reference is harmless.
  extra=$(printf '%s\n' "$symbols" | awk '$2 ~ /^[TWi]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' |
          grep -vE '^(match_span_avx2|measure_span_avx2|measure_rect_span_avx2)\(' || true)
  if [ -n "$extra" ]; then
    echo "$obj defines more than its kernel:"; echo "$extra"; fail=1
  fi
done
[ $seen = 1 ] || { echo "no AVX2 objects given"; exit 1; }
[ $fail = 0 ] && echo "AVX2 objects define their kernels only"
exit $fail
