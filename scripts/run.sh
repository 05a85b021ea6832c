#!/usr/bin/env bash
# Installs what is missing, builds, makes the production data and runs the demo
# from its working folder. Extra arguments go to the demo.
#
# With a display the demo starts as usual (setup dialog unless options are
# given). Without one (DISPLAY unset or empty) it renders the whole production
# offline under Xvfb into a video file with its music, with defaults that give
# a clean 720p video in minutes on a small machine without a GPU:
#   PLUVOS_CAPTURE      output file (default: <build>/pluvos.mp4; without ffmpeg
#                       numbered PNGs and a WAV file are written beside it)
#   PLUVOS_RESOLUTION   window size WxH (default 1280x720)
#   PLUVOS_FPS          frames per second (default 30)
#   PLUVOS_AA           multisampling none|2x|4x|8x|16x (default 4x)
#   PLUVOS_SUPERSAMPLE  draw N times larger and shrink, 1 to 4 (default 1)
# Extra arguments come after these defaults, so they override them (for
# example --aspect 4:3, or --from/--to to render part of the timeline).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [ -n "${DISPLAY:-}" ]; then
  cd "$build/demo"
  exec ./pluvos "$@"
fi

out="${PLUVOS_CAPTURE:-$build/pluvos.mp4}"
# The demo runs in its working folder: a relative name is taken from here.
case "$out" in
  /*) ;;
  *) out="$PWD/$out" ;;
esac
# A --capture among the extra arguments wins; the report below names it.
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = "--capture" ]; then
    out="${args[i + 1]}"
    case "$out" in
      /*) ;;
      *) out="$PWD/$out"; args[i + 1]="$out" ;;
    esac
  fi
done

mkdir -p "$(dirname "$out")"
echo "No display: rendering the whole production offline under Xvfb into $out"
cd "$build/demo"
start=$(date +%s)
"$root/scripts/headless.sh" ./pluvos --windowed \
  --resolution "${PLUVOS_RESOLUTION:-1280x720}" --aa "${PLUVOS_AA:-4x}" \
  --supersample "${PLUVOS_SUPERSAMPLE:-1}" --fps "${PLUVOS_FPS:-30}" --capture "$out" "${args[@]}"
if [ -f "$out" ]; then
  echo "Done in $(($(date +%s) - start)) s: the video is $out"
else
  echo "Done in $(($(date +%s) - start)) s (the demo's last line above names the files)"
fi
