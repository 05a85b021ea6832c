#!/usr/bin/env bash
# Runs the production for many loops and samples, once a loop, the process's
# resident memory and open file descriptors (and, on the virtual clock, its
# live OpenGL objects), to show that a long run stays flat.
#
#   scripts/long-run.sh [--loops N] [--sanitized]
#       the whole show on the virtual clock, N loops (default 11: the first
#       and ten more), in one process: bench/long_run.cpp
#   scripts/long-run.sh --realtime A:B [--loops N] [--sanitized]
#       the demo itself in real time with --loop A:B (320x180 window, sound
#       on SDL's dummy driver) for N loops; memory and descriptors are read
#       from /proc at the end of every loop, then the run is ended as a
#       window close would (SIGTERM becomes SDL's quit request)
#
# --sanitized runs the sanitized tree's program (build-asan/, built by
# scripts/build-sanitized.sh and the bench target here) under
# LeakSanitizer: any leak fails the run at its end. Headless, everything
# runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
loops=11
realtime=""
sanitized=0
while [ $# -gt 0 ]; do
  case "$1" in
    --loops) loops="$2"; shift 2 ;;
    --realtime) realtime="$2"; shift 2 ;;
    --sanitized) sanitized=1; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "long-run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$loops" in
  ''|*[!0-9]*) echo "long-run.sh: --loops takes a whole number" >&2; exit 2 ;;
esac
if [ "$loops" -lt 2 ]; then echo "long-run.sh: --loops must be at least 2" >&2; exit 2; fi

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/headless.sh" "$0" --loops "$loops" ${realtime:+--realtime "$realtime"} \
    $([ "$sanitized" = 1 ] && echo --sanitized)
fi

export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=x11
if [ "$sanitized" = 1 ]; then
  build="${PLUVOS_ASAN_BUILD_DIR:-$root/build-asan}"
  # shellcheck source=scripts/sanitizer-env.sh
  . "$root/scripts/sanitizer-env.sh"
else
  build="${PLUVOS_BUILD_DIR:-$root/build}"
fi

if [ -z "$realtime" ]; then
  if [ "$sanitized" = 1 ]; then
    # The sanitized tree leaves the benchmarks out; this one is added.
    cmake -S "$root" -B "$build" -DPLUVOS_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" --target bench_long_run
  fi
  cd "$build"
  PLUVOS_LONG_RUN_LOOPS="$loops" exec ./bench_long_run
fi

# Real time: A:B as the demo takes it; the loop's length in seconds comes
# from the music's tempo.
if ! [[ "$realtime" =~ ^[0-9]+(\.[0-9]+)?:[0-9]+(\.[0-9]+)?$ ]]; then
  echo "long-run.sh: --realtime takes A:B in beats" >&2
  exit 2
fi
from="${realtime%%:*}"
to="${realtime##*:}"
cd "$build/demo"
bpm="$("$build/pluvos-tool" music data/common/music/das-zentrolu.xml | sed -n 's/^tempo: \([0-9.]*\) bpm.*/\1/p' | head -n 1)"
if [ -z "$bpm" ]; then echo "long-run.sh: no tempo from pluvos-tool music" >&2; exit 1; fi
period="$(awk -v a="$from" -v b="$to" -v t="$bpm" 'BEGIN { if (b <= a) exit 1; printf "%.3f", (b - a) * 60 / t }')" || {
  echo "long-run.sh: --realtime needs A < B" >&2
  exit 2
}

./pluvos --windowed --resolution 320x180 --aa none --from "$from" --loop "$realtime" \
  >"$build/long_run.out" 2>"$build/long_run.err" &
pid=$!
# Loading ends with the first frame at A; the first loop's clock starts then.
sleep 5
printf '%5s %9s %5s   (loop of %s beats = %s s at %s bpm)\n' loop rss_MB fds "$realtime" "$period" "$bpm"
status=0
for ((i = 1; i <= loops; i++)); do
  sleep "$period"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "long-run.sh: the demo ended early" >&2
    status=1
    break
  fi
  rss="$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
  fds="$(ls "/proc/$pid/fd" | wc -l)"
  printf '%5d %9s %5d\n' "$i" "$rss" "$fds"
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "long-run.sh: the demo exited with status $status" >&2
  tail -n 40 "$build/long_run.err" >&2
fi
exit "$status"
