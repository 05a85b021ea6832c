#!/usr/bin/env bash
# Shots of the whole show at 24 beats spread over it (beat 0.5, then every
# 12 beats up to 276.5: every scene and every change of scene between), at
# 640x360 without multisampling, for checking that a change of the code
# leaves the picture exactly as it was.
#
#   scripts/scene-shots.sh [--program PATH] OUT_DIR
#       writes OUT_DIR/beat_NNN.N.png with PATH (default <build>/demo/pluvos),
#       run from the program's own folder, which holds data.ztl
#   scripts/scene-shots.sh --compare DIR_A DIR_B
#       compares the two sets byte for byte; prints each shot that differs
#       (or is missing) and exits 1 when one does, 0 when all are equal
#
# Shots run on the virtual clock with a fixed random seed, so one build makes
# the same files every time; under Xvfb when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

beats=()
for k in $(seq 0 23); do beats+=("$((k * 12)).5"); done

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
if [ "${1:-}" = "--program" ]; then
  program="$2"
  shift 2
fi
[ $# -eq 1 ] || { sed -n '2,14p' "$0"; exit 2; }
out="$1"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
mkdir -p -- "$out"
case "$program" in /*) ;; *) program="$PWD/$program" ;; esac

args=(--windowed --resolution 640x360 --aa none)
for beat in "${beats[@]}"; do args+=(--shot "$beat=$out/beat_$beat.png"); done

cd -- "$(dirname -- "$program")"
if [ -n "${DISPLAY:-}" ]; then
  "$program" "${args[@]}"
else
  "$root/scripts/headless.sh" "$program" "${args[@]}"
fi
