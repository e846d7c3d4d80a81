#!/usr/bin/env bash
# The helper's cost a block under Wine (bridge_cost.cpp says what it
# measures). Needs both Windows trees built (cmake --build --preset windows).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/display.sh
source tools/wine-env.sh
w() { printf 'Z:%s' "$(pwd)/$1" | tr / '\\'; }
tools/wine-run.sh build/windows/bench/tonebarrow/bridge_cost.exe \
  "$(w build/windows64/examples/gain_pan/gain_pan64.dll)" "$(w build/windows64/bench/tonebarrow/gain_pan64_inprocess.exe)"
