#!/usr/bin/env bash
# Builds test programs with AddressSanitizer and UBSan into build-asan/ and
# runs them headless. Default: the image tests, whose broken and hostile
# files must never make a loader read or write past a buffer.
#   scripts/test-sanitized.sh [TEST_PROGRAM [GTEST_FILTER]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_ASAN_BUILD_DIR:-$root/build-asan}"
program="${1:-test_texture}"
filter="${2:-*}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVOS_SANITIZE=ON \
  -DPLUVOS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$program"

export SDL_AUDIODRIVER=dummy
# Leaks inside the OpenGL driver are not ours to report; any sanitizer
# finding in our code stops the run with a failure.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "./$program" --gtest_filter="$filter"
else
  exec "./$program" --gtest_filter="$filter"
fi
