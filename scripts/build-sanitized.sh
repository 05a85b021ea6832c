#!/usr/bin/env bash
# Builds the sanitized tree build-asan/ with clang: every object with
# AddressSanitizer, UBSan (a finding stops the program) and libFuzzer's
# coverage instrumentation, so that one build serves both the fuzz targets
# (build-asan/fuzz/, linked with libFuzzer's driver) and the whole test suite
# with leak checks (scripts/test-sanitized.sh).
#   scripts/build-sanitized.sh              everything, then packs the data
#                                           with the sanitized program (not
#                                           with PLUVOS_SKIP_PACK=1)
#   scripts/build-sanitized.sh TARGET ...   only these targets (for example
#                                           fuzz_targets or test_shaders)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_ASAN_BUILD_DIR:-$root/build-asan}"

# Line tables are all a sanitizer report needs for its file:line frames, and
# they build much faster than full debug information.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DPLUVOS_FUZZ=ON -DPLUVOS_BUILD_TESTS=ON -DPLUVOS_BUILD_BENCH=OFF >/dev/null

# The production-data makers and the pack run sanitized too, with the same
# options as the tests.
# shellcheck source=scripts/sanitizer-env.sh
. "$root/scripts/sanitizer-env.sh"

if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j "$(nproc)" "${targets[@]}"
  exit
fi

cmake --build "$build" -j "$(nproc)"
if [ "${PLUVOS_SKIP_PACK:-0}" != 1 ]; then
  "$root/scripts/pack.sh" "$build/demo"
fi
