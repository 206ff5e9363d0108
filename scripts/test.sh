#!/usr/bin/env bash
# The test command: installs what is missing, configures, builds, and runs every
# test (unit tests in parallel, then the end-to-end tests one at a time on a
# virtual display when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)"

run_ctest() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@"
  else
    ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@"
  fi
}

status=0
run_ctest -L unit -j"$(nproc)" || status=1
run_ctest -L e2e -j1 || status=1
exit $status
