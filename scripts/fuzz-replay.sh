#!/usr/bin/env bash
# Replays every committed corpus file through its fuzz target once (after
# building the targets): any crash, sanitizer finding or hang fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_ASAN_BUILD_DIR:-$root/build-asan}"

"$root/scripts/build-fuzz.sh"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for corpus in "$root"/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  files=("$corpus"*)
  echo "fuzz_$name: ${#files[@]} inputs"
  # Loader warnings go to standard error on every rejected input; keep
  # only the fuzzer's own report.
  "$build/fuzz/fuzz_$name" -close_fd_mask=2 -timeout=25 -rss_limit_mb=2560 "${files[@]}" \
    >/dev/null 2>"$build/fuzz/replay_$name.log" || {
      cat "$build/fuzz/replay_$name.log"
      echo "fuzz_$name failed on its corpus" >&2
      exit 1
    }
done
echo "All corpora replayed cleanly."
