#!/usr/bin/env bash
# fuzz.sh NAME [SECONDS]        long run of one target of the native tree
#                               (FUZZ_JOBS processes, every processor unless set)
# fuzz.sh --binary B --work W --seconds S [SEEDS]   (what the test suite runs)
# Findings (crash-*, leak-*, timeout-*) land in the work folder; the run
# fails when libFuzzer reports one. Seeds are read, never written.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --binary ]; then
  name=${1:?usage: tools/fuzz.sh NAME [SECONDS]}; secs=${2:-3600}
  bin=$here/build/native/fuzz/${name}_fuzz
  [ -x "$bin" ] || { echo "fuzz: $bin is not built (cmake --build --preset native)" >&2; exit 2; }
  seeds=(); [ -d "$here/fuzz/corpus/$name" ] && seeds=("$here/fuzz/corpus/$name")
  set -- --binary "$bin" --work "$here/build/fuzz-long/$name" --seconds "$secs" "${seeds[@]}"
  jobs=${FUZZ_JOBS:-$(nproc)}
else
  jobs=1
fi
bin=$2; work=$4; secs=$6; shift 6
mkdir -p "$work/found"
cd "$work"
args=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs" -ignore_crashes=0); fi
exec "$bin" "${args[@]}" found "$@"
