#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-asan/ (the
# production-data makers and the pack run sanitized too) and runs the whole
# test suite headless; any sanitizer finding fails its test.
#   scripts/test-sanitized.sh                          every test, through CTest
#   scripts/test-sanitized.sh TEST_PROGRAM [FILTER]    one test program
# Leaks are reported (LeakSanitizer); only leaks inside the system's OpenGL
# driver and the libraries below it are suppressed, by name
# (scripts/lsan-suppressions.txt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_ASAN_BUILD_DIR:-$root/build-asan}"
program="${1:-}"
filter="${2:-*}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVOS_SANITIZE=ON \
  -DPLUVOS_BUILD_BENCH=OFF >/dev/null

export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=x11
export GTEST_COLOR=no
# A failed check exits with status 1 on purpose (death tests); a sanitizer
# finding aborts instead, so it can never pass for an expected exit. No
# single allocation may exceed 2 GB: a file that asks for more has lied.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0:max_allocation_size_mb=2048"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
# GTK's accessibility bridge keeps a bus connection and a few strings for
# the life of the process; the setup dialog runs without it here.
export NO_AT_BRIDGE=1

run_headless() {
  if [ -z "${DISPLAY:-}" ]; then "$root/scripts/headless.sh" "$@"; else "$@"; fi
}

if [ -n "$program" ]; then
  cmake --build "$build" -j "$(nproc)" --target "$program"
  cd "$build"
  run_headless "./$program" --gtest_filter="$filter"
  exit
fi

cmake --build "$build" -j "$(nproc)"
"$root/scripts/pack.sh" "$build/demo"
cd "$build"
run_headless ctest --output-on-failure -j 2
