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
# Wine 8.0's wineserver has been seen to die now and then in a full
# parallel run (about one run in ten here), which hangs every test that is
# running then. Only when the server is gone are the failed tests run once
# more, on a new server; a test that fails with the server alive fails the
# run as it is.
if ! ctest --preset windows -j "$jobs" --timeout 120; then
  pgrep -f "wineserver" >/dev/null && exit 1
  echo "test: Wine's wineserver ended during the run; the failed tests once more on a new one" >&2
  wineserver -k 2>/dev/null || true
  wineserver -p 2>/dev/null || true
  env LC_ALL=ja_JP.UTF-8 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  ctest --preset windows -j "$jobs" --timeout 120 --rerun-failed
fi
