#!/usr/bin/env bash
# What each anti-aliasing setting costs and gives, side by side in one
# series: the wall time of a capture of the city's dearest stretch (beats
# 36 to 44 at 30 fps, start-up included) and the picture's distance from a
# reference drawn with 4x4 supersampling (--supersample 4, 16 samples per
# pixel averaged), as PSNR in dB over shots at beats 37, 40.3 and 43 (the
# mean of the three). Higher PSNR is closer to the smooth picture.
#
#   bench/antialiasing.sh [--sizes "640x360 1280x720"] [--runs 3] [--build DIR]
#
# Needs the built demo and its data file; runs under Xvfb when there is no
# display. Run it on an otherwise idle machine: the times are wall times.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"
sizes="640x360 1280x720"
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "antialiasing.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run=()
if [ -z "${DISPLAY:-}" ]; then run=("$root/scripts/headless.sh"); fi
pluvos() {
  (cd "$build/demo" && SDL_AUDIODRIVER=dummy "${run[@]}" ./pluvos --batch --windowed "$@")
}
beats=(37 40.3 43)
shots() {  # prefix, options...
  local prefix="$1" args=()
  shift
  for b in "${beats[@]}"; do args+=(--shot "$b=$work/$prefix-$b.png"); done
  pluvos "$@" "${args[@]}" >/dev/null 2>&1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

settings=("none:--aa none" "2x:--aa 2x" "4x:--aa 4x" "8x:--aa 8x" "ss2:--aa none --supersample 2")
printf '%-10s %-8s %10s %-24s %9s\n' size setting "median s" "runs s" "PSNR dB"
for size in $sizes; do
  shots "ref-$size" --resolution "$size" --aa none --supersample 4
  for entry in "${settings[@]}"; do
    name="${entry%%:*}"
    read -r -a opts <<<"${entry#*:}"
    times=()
    for ((r = 0; r < runs; r++)); do
      start=$(date +%s.%N)
      pluvos --resolution "$size" "${opts[@]}" --fps 30 --from 36 --to 44 --capture "$work/out.mp4" >/dev/null 2>&1
      times+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')")
    done
    shots "$name-$size" --resolution "$size" "${opts[@]}"
    psnr=0
    for b in "${beats[@]}"; do
      p=$(compare -metric PSNR "$work/$name-$size-$b.png" "$work/ref-$size-$b.png" null: 2>&1 || true)
      psnr=$(awk -v s="$psnr" -v p="$p" 'BEGIN { printf "%.2f", s + p / 3 }')
    done
    printf '%-10s %-8s %10s %-24s %9s\n' "$size" "$name" "$(printf '%s\n' "${times[@]}" | median)" \
      "$(IFS=,; echo "${times[*]}")" "$psnr"
  done
done
