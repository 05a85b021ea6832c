#!/usr/bin/env bash
# Checks that every frame is a function of its beat: a capture of one frame
# alone, in a fresh process, must equal that frame of a capture of the whole
# show, bit for bit (both encoded without loss, compared by ffmpeg's
# per-frame checksums). The frames checked are the first three of every
# scene and further frames spread evenly over the show.
#
#   scripts/frame-check.sh [--resolution WxH] [--fps N] [--aa MODE]
#                          [--count N] [--frames "K L ..."] [--whole FILE]
#                          [--keep DIR]
#
# Defaults: 640x360, 30 fps, --aa none, 64 frames in all (at least 60 once
# the scene starts that coincide with spread frames are counted once). --frames checks
# the given frame indices instead. --whole reuses (or keeps) the whole
# capture at FILE, which must have been made with the same settings.
# --keep writes every differing frame of both captures into DIR as PNG.
# Exit status 0 when every frame is equal, 1 when one differs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

resolution=640x360
fps=30
aa=none
count=64
frames=""
whole=""
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --resolution) resolution="$2"; shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    --aa) aa="$2"; shift 2 ;;
    --count) count="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --whole) whole="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "frame-check.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
absolute() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
[ -n "$whole" ] && whole="$(absolute "$whole")"
[ -n "$keep" ] && keep="$(absolute "$keep")" && mkdir -p "$keep"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -n "$whole" ] || whole="$work/whole.mp4"

run=()
if [ -z "${DISPLAY:-}" ]; then run=("$root/scripts/headless.sh"); fi
pluvos() {
  (cd "$build/demo" && SDL_AUDIODRIVER=dummy "${run[@]}" ./pluvos --batch --windowed \
    --resolution "$resolution" --aa "$aa" --fps "$fps" "$@")
}
checksums() {
  ffmpeg -hide_banner -loglevel error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' |
    awk -F', *' '{ print $NF }'
}

if [ ! -s "$whole" ]; then
  echo "frame-check: capturing the whole show at $resolution, $fps fps, --aa $aa" >&2
  start=$SECONDS
  pluvos --capture "$whole" --lossless --video-only >/dev/null 2>&1
  echo "frame-check: whole capture $((SECONDS - start)) s" >&2
fi
mapfile -t whole_sums < <(checksums "$whole")
total=${#whole_sums[@]}
[ "$total" -gt 0 ] || { echo "frame-check: no frames in $whole" >&2; exit 1; }

if [ -z "$frames" ]; then
  # Each scene's first three frames (the city starts again at 108), then
  # frames spread evenly over the show until there are `count`.
  list=()
  for beat in 0 20 68 108 148 204 252; do
    read -r first _ < <(pluvos --capture "$work/probe.mp4" --from "$beat" --to "$((beat + 1))" \
      --print-frames 2>/dev/null)
    list+=("$first" "$((first + 1))" "$((first + 2))")
  done
  spread=$((count - ${#list[@]}))
  for ((k = 0; k < spread; k++)); do list+=("$(( (2 * k + 1) * total / (2 * spread) ))"); done
  frames="$(printf '%s\n' "${list[@]}" | sort -n | uniq | tr '\n' ' ')"
fi

checked=0
differing=()
for n in $frames; do
  if [ "$n" -ge "$total" ]; then echo "frame-check: frame $n is past the show's $total" >&2; exit 2; fi
  pluvos --capture "$work/one.mp4" --frames "$n:$((n + 1))" --lossless --video-only >/dev/null 2>&1
  mapfile -t one < <(checksums "$work/one.mp4")
  checked=$((checked + 1))
  if [ "${#one[@]}" -eq 1 ] && [ "${one[0]}" = "${whole_sums[$n]}" ]; then
    echo "frame $n: equal"
  else
    echo "frame $n: DIFFERS"
    differing+=("$n")
    if [ -n "$keep" ]; then
      ffmpeg -hide_banner -loglevel error -y -i "$whole" -vf "select=eq(n\\,$n)" -frames:v 1 \
        "$keep/$n-whole.png"
      ffmpeg -hide_banner -loglevel error -y -i "$work/one.mp4" -frames:v 1 "$keep/$n-alone.png"
    fi
  fi
done
echo "frame-check: $checked frames checked, ${#differing[@]} differ${differing:+: ${differing[*]}}"
[ "${#differing[@]}" -eq 0 ]
