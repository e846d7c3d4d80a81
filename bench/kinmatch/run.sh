#!/usr/bin/env bash
# Runs the colour module benchmarks and prints their ratio tables: the native
# Google Benchmark, then the Windows build timed by lua.exe under Wine.
# Usage: bench/kinmatch/run.sh [1080p|2160p]...   (default: both sizes)
# Build trees: NATIVE_DIR (build/native) and WINDOWS_DIR (build/windows),
# configured with the presets; the benchmark targets are built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${NATIVE_DIR:-$root/build/native}
windows=${WINDOWS_DIR:-$root/build/windows}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1080p 2160p)
filter=$(IFS='|'; echo "${sizes[*]}")

cmake --build "$native" --target kinmatch_bench
"$native/bench/kinmatch/kinmatch_bench" --benchmark_filter="/($filter)/" --benchmark_min_time=0.2
# What the machine gives a thread beside others, and each processor alone.
cmake --build "$native" --target kinmatch_neighbours
"$native/bench/kinmatch/kinmatch_neighbours" 20

cmake --build "$windows" --target kinmatch_bench_lua
cd "$windows/bench/kinmatch/lua"
"$root/tools/wine-run.sh" lua.exe kernels_bench.lua "${sizes[@]}"
