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
# Wine 8.0's wineserver64 dies now and then in a full parallel run (a
# segmentation fault inside the server; seen in about one run in five here
# since the suite grew), which hangs every test running then; the tests
# after it start a server of their own, so it is the first server's end
# that tells. Under heavy load a bridged test has also been seen to hang
# with the server alive (not reproduced alone). In those two cases only,
# the failed tests run once more, on a new server, and the run says which;
# any other failure fails the run as it is.
server=$(wine_server_pid)
log=$(mktemp)
ctest --preset windows -j "$jobs" --timeout 120 --output-on-failure 2>&1 | tee "$log" || true
failed=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' "$log" || true)
if [ -n "$failed" ]; then
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null && grep -v -q 'Timeout' <<<"$failed"; then
    rm -f "$log"
    exit 1
  fi
  if [ -z "$server" ] || ! kill -0 "$server" 2>/dev/null; then
    echo "test: Wine's wineserver ended during the run; the failed tests once more on a new one:" >&2
  else
    echo "test: these tests hung with the server alive; once more on a new server:" >&2
  fi
  sed 's/^/test:   /' <<<"$failed" >&2
  wineserver -k 2>/dev/null || true
  wine_env_prepare
  rm -f "$log"
  ctest --preset windows -j "$jobs" --timeout 120 --rerun-failed --output-on-failure
fi
rm -f "$log"
