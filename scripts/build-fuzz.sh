#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer, AddressSanitizer, UBSan) with clang
# into build-asan/fuzz/: fuzz_datafile, fuzz_huffman, fuzz_midi, fuzz_music,
# fuzz_image, fuzz_collada, fuzz_internal. They share the sanitized tree with
# the sanitized test suite (scripts/build-sanitized.sh), so neither builds
# the engine again after the other.
#   scripts/build-fuzz.sh
# Run one, for example, on a copy of its corpus:
#   build-asan/fuzz/fuzz_midi -close_fd_mask=2 -max_total_time=600 /tmp/midi fuzz/corpus/midi
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build-sanitized.sh" fuzz_targets
