#!/usr/bin/env bash
# Fuzzes targets for a budget of CPU time each, then replaces each committed
# corpus by its minimized union with what the run found.
#   scripts/fuzz-campaign.sh [CPU_SECONDS] [TARGET ...]
# CPU_SECONDS defaults to 600; targets default to every corpus in
# fuzz/corpus/ (datafile, huffman, midi, music, image, collada, internal).
# The budget is the fuzzer's own CPU time, read from /proc, so a busy
# machine stretches the wall time but not the work done. Each target's
# report goes to build-asan/fuzz/campaign_NAME.log and a summary line (CPU
# time, executions, coverage, findings) to standard output; inputs that
# crash, leak, hang or run out of memory are kept in
# build-asan/fuzz/findings/NAME/. A finding ends that target's run: fix it
# at its cause, add its regression case to the ordinary tests, run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_ASAN_BUILD_DIR:-$root/build-asan}"
budget="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

"$root/scripts/build-fuzz.sh" >/dev/null
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
options=(-close_fd_mask=2 -timeout=25 -rss_limit_mb=2560)

ticks="$(getconf CLK_TCK)"
cpu_seconds() {  # user + system time of a process, in whole seconds
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || { echo 0; return; }
  # After "pid (command) " the fields start at the state (field 3); user
  # time is field 14 and system time field 15.
  stat="${stat##*) }"
  set -- $stat
  echo $(( (${12} + ${13}) / ticks ))
}

for name in "${targets[@]}"; do
  fuzzer="$build/fuzz/fuzz_$name"
  [ -x "$fuzzer" ] || { echo "no fuzz target fuzz_$name" >&2; exit 1; }
  work="$build/fuzz/work_$name"
  findings="$build/fuzz/findings/$name"
  log="$build/fuzz/campaign_$name.log"
  rm -rf "$work" "$work.min"
  mkdir -p "$work" "$work.min" "$findings"
  cp "$root/fuzz/corpus/$name"/* "$work"/

  # Loader warnings go to standard error on every rejected input; they are
  # closed off so the log holds the fuzzer's own report.
  "$fuzzer" "${options[@]}" -print_final_stats=1 -artifact_prefix="$findings/" \
    -max_total_time=1000000 "$work" >"$log" 2>&1 &
  pid=$!
  used=0
  while kill -0 "$pid" 2>/dev/null; do
    used="$(cpu_seconds "$pid")"
    if [ "$used" -ge "$budget" ]; then
      kill -INT "$pid" 2>/dev/null || true
      break
    fi
    sleep 5
  done
  status=0
  wait "$pid" || status=$?
  # 72 is libFuzzer's status when it stops on the budget's interrupt.
  [ "$status" -eq 72 ] && status=0

  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*')"
  found=0
  for f in "$findings"/*; do [ -e "$f" ] && found=$((found + 1)); done

  before="$(ls "$root/fuzz/corpus/$name" | wc -l)"
  "$fuzzer" "${options[@]}" -merge=1 "$work.min" "$root/fuzz/corpus/$name" "$work" >>"$log" 2>&1
  rm -rf "$root/fuzz/corpus/$name"
  mv "$work.min" "$root/fuzz/corpus/$name"
  after="$(ls "$root/fuzz/corpus/$name" | wc -l)"
  printf 'fuzz_%s: %d CPU-s, %s executions, coverage %s, %d findings, exit %d, corpus %d -> %d files\n' \
    "$name" "$used" "${runs:-?}" "${cov:-?}" "$found" "$status" "$before" "$after"
done
