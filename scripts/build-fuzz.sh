#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer, AddressSanitizer, UBSan) with clang
# into build-fuzz/fuzz/: fuzz_datafile, fuzz_huffman, fuzz_midi, fuzz_music,
# fuzz_image, fuzz_collada, fuzz_internal.
#   scripts/build-fuzz.sh
# Run one, for example, on a copy of its corpus:
#   build-fuzz/fuzz/fuzz_midi -close_fd_mask=2 -max_total_time=600 /tmp/midi fuzz/corpus/midi
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_FUZZ_BUILD_DIR:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPLUVOS_FUZZ=ON \
  -DPLUVOS_BUILD_TESTS=OFF -DPLUVOS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
