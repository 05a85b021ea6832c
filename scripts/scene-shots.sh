#!/usr/bin/env bash
# Shots of the whole show at 24 beats spread over it (beat 0.5, then every
# 12 beats up to 276.5: every scene and every change of scene between), at
# 640x360 without multisampling, for checking that a change of the code
# leaves the picture exactly as it was.
#
#   scripts/scene-shots.sh [--program PATH] [--resolution WxH] [--step B] OUT_DIR
#       writes OUT_DIR/beat_NNN.N.png with PATH (default <build>/demo/pluvos),
#       run from the program's own folder, which holds data.ztl; --step B
#       shoots every B beats from B/2 (beat 2, 6, 10, ... for 4) instead
#   scripts/scene-shots.sh --compare DIR_A DIR_B
#       compares the two sets byte for byte; prints each shot that differs
#       (or is missing) and exits 1 when one does, 0 when all are equal
#   scripts/scene-shots.sh --psnr DIR_A DIR_B
#       prints the PSNR in dB of every shot of DIR_A against the same name in
#       DIR_B (ffmpeg; "inf" for equal pictures) and the lowest of them
#
# Shots run on the virtual clock with a fixed random seed, so one build makes
# the same files every time; under Xvfb when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

beats=()
for k in $(seq 0 23); do beats+=("$((k * 12)).5"); done

if [ "${1:-}" = "--psnr" ]; then
  [ $# -eq 3 ] || { echo "scene-shots.sh: --psnr needs two folders" >&2; exit 2; }
  shopt -s nullglob
  names=()
  for path in "$2"/beat_*.png; do names+=("$(basename -- "$path")"); done
  [ ${#names[@]} -gt 0 ] || { echo "scene-shots.sh: no shots in $2" >&2; exit 1; }
  mapfile -t names < <(printf '%s\n' "${names[@]}" | sort -t_ -k2 -g)
  lowest=inf
  for name in "${names[@]}"; do
    [ -f "$3/$name" ] || { echo "missing: $3/$name" >&2; exit 1; }
    psnr="$(ffmpeg -nostdin -hide_banner -i "$2/$name" -i "$3/$name" \
      -lavfi psnr -f null - 2>&1 | sed -n 's/.* average:\([^ ]*\).*/\1/p' | tail -n 1)"
    [ -n "$psnr" ] || { echo "scene-shots.sh: ffmpeg could not compare $name" >&2; exit 1; }
    echo "$name $psnr"
    lowest="$(awk -v a="$lowest" -v b="$psnr" 'BEGIN {
      if (a == "inf") print b; else if (b == "inf") print a; else print (b + 0 < a + 0) ? b : a }')"
  done
  echo "lowest $lowest"
  exit 0
fi

if [ "${1:-}" = "--compare" ]; then
  [ $# -eq 3 ] || { echo "scene-shots.sh: --compare needs two folders" >&2; exit 2; }
  differ=0
  for beat in "${beats[@]}"; do
    name="beat_$beat.png"
    if ! cmp -s -- "$2/$name" "$3/$name"; then
      echo "differs: $name"
      differ=1
    fi
  done
  [ "$differ" -eq 0 ] && echo "all ${#beats[@]} shots are equal byte for byte"
  exit "$differ"
fi

program="$build/demo/pluvos"
resolution=640x360
while [ $# -gt 1 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --resolution) resolution="$2"; shift 2 ;;
    --step)
      step="$2"
      awk -v s="$step" 'BEGIN { exit !(s + 0 > 0 && s + 0 <= 288) }' ||
        { echo "scene-shots.sh: --step needs a number of beats above 0, up to 288" >&2; exit 2; }
      mapfile -t beats < <(awk -v s="$step" 'BEGIN { for (b = s / 2; b < 288; b += s) printf "%g\n", b }')
      shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { sed -n '2,14p' "$0"; exit 2; }
out="$1"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
mkdir -p -- "$out"
case "$program" in /*) ;; *) program="$PWD/$program" ;; esac

args=(--windowed --resolution "$resolution" --aa none)
for beat in "${beats[@]}"; do args+=(--shot "$beat=$out/beat_$beat.png"); done

cd -- "$(dirname -- "$program")"
if [ -n "${DISPLAY:-}" ]; then
  "$program" "${args[@]}"
else
  "$root/scripts/headless.sh" "$program" "${args[@]}"
fi
