#!/usr/bin/env bash
# Runs every test of both trees: the portable cores natively under ASan and
# UBSan, then the Windows DLLs under Wine through the test host (with Xvfb
# for windows and dialogs). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs" --timeout 900

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
source tools/display.sh
source tools/wine-env.sh
trap 'wine_env_stop; display_stop' EXIT
ctest --preset windows -j "$jobs" --timeout 300
