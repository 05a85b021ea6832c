#!/usr/bin/env bash
# Builds everything in the sanitized tree build-asan/ (scripts/build-sanitized.sh:
# clang, AddressSanitizer, UBSan and the fuzz targets' coverage
# instrumentation; the production-data makers and the pack run sanitized
# too) and runs the whole test suite headless; any sanitizer finding fails
# its test.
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

if [ -n "$program" ]; then
  "$root/scripts/build-sanitized.sh" "$program"
else
  "$root/scripts/build-sanitized.sh"
fi

# shellcheck source=scripts/sanitizer-env.sh
. "$root/scripts/sanitizer-env.sh"
export SDL_VIDEODRIVER=x11
export GTEST_COLOR=no

run_headless() {
  if [ -z "${DISPLAY:-}" ]; then "$root/scripts/headless.sh" "$@"; else "$@"; fi
}

cd "$build"
if [ -n "$program" ]; then
  run_headless "./$program" --gtest_filter="$filter"
  exit
fi
# The release files are made from a program built for release: a sanitized
# program is none, so the packaging tests run in the ordinary suite only.
run_headless ctest --output-on-failure -j 2 -E '^ReleaseFiles\.'
