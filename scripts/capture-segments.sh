#!/usr/bin/env bash
# Captures the show (or a range of it) in segments rendered in parallel by
# GNU parallel, on this machine or on hosts over ssh, and joins them frame
# for frame into one video with the music added once.
#
# usage: scripts/capture-segments.sh --out FILE.mp4 [options]
#   --from BEAT, --to BEAT   the range (default: the whole show)
#   --resolution WxH         picture size (default 1280x720)
#   --fps N                  frame rate (default 30)
#   --aa MODE                multisampling none|2x|4x|8x|16x (default 4x)
#   --supersample N          draw N times larger and shrink (1 to 4, default 1)
#   --segments N             segments to cut the range into (default: the jobs)
#   -j N                     jobs at once on this machine (default 1), or per
#                            host with --sshloginfile
#   --sshloginfile FILE      GNU parallel's login file: one host a line
#                            ("user@host", ":" for this machine); every host
#                            has this build and its data file at this path
#   --ssh "COMMAND"          the ssh command for the hosts (default: ssh)
#   --lossless               encode the video without loss (exact comparisons)
#   --pluvos PATH            the program (default: build/demo/pluvos)
#
# Each job renders frames K..L-1 of the show's frame grid (frame n shows the
# music at n / fps seconds) without sound; the program on this machine
# writes the range's sound once; ffmpeg's concat demuxer joins the segments
# without re-encoding them and adds the sound. llvmpipe's threads are shared
# out among the local jobs. A failed or interrupted segment fails the whole
# run with its message; the output appears under its name only when whole,
# and the temporary segments are removed in every case.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out="" from="" to="" resolution="1280x720" fps=30 aa="4x" supersample=1 segments="" jobs=1
sshloginfile="" ssh_command="" lossless=() pluvos="$root/build/demo/pluvos"

die() { echo "capture-segments: $*" >&2; exit 1; }
need_value() { [ $# -ge 2 ] && [ -n "$2" ] || die "missing value for $1"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --out) need_value "$@"; out="$2"; shift 2 ;;
    --from) need_value "$@"; from="$2"; shift 2 ;;
    --to) need_value "$@"; to="$2"; shift 2 ;;
    --resolution) need_value "$@"; resolution="$2"; shift 2 ;;
    --fps) need_value "$@"; fps="$2"; shift 2 ;;
    --aa) need_value "$@"; aa="$2"; shift 2 ;;
    --supersample) need_value "$@"; supersample="$2"; shift 2 ;;
    --segments) need_value "$@"; segments="$2"; shift 2 ;;
    -j) need_value "$@"; jobs="$2"; shift 2 ;;
    --sshloginfile) need_value "$@"; sshloginfile="$2"; shift 2 ;;
    --ssh) need_value "$@"; ssh_command="$2"; shift 2 ;;
    --lossless) lossless=(--lossless); shift ;;
    --pluvos) need_value "$@"; pluvos="$2"; shift 2 ;;
    -h|--help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$1' (see --help)" ;;
  esac
done
[ -n "$out" ] || die "--out FILE is required"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "malformed job count '$jobs'"
[ -z "$segments" ] || [[ "$segments" =~ ^[1-9][0-9]*$ ]] || die "malformed segment count '$segments'"
[[ "$fps" =~ ^[1-9][0-9]*$ ]] || die "malformed frame rate '$fps'"
[[ "$supersample" =~ ^[1-4]$ ]] || die "malformed supersampling factor '$supersample' (1 to 4)"
command -v parallel >/dev/null || die "GNU parallel is not installed (Debian package 'parallel')"
command -v ffmpeg >/dev/null || die "ffmpeg is not installed"
[ -x "$pluvos" ] || die "no program at $pluvos (build first, or --pluvos PATH)"
pluvos="$(cd "$(dirname "$pluvos")" && pwd)/$(basename "$pluvos")"
demo_dir="$(dirname "$pluvos")"
[ -z "$sshloginfile" ] || [ -r "$sshloginfile" ] || die "cannot read $sshloginfile"

# The output's folder must exist; the file itself is written last, whole.
out_dir="$(cd "$(dirname "$out")" 2>/dev/null && pwd)" || die "no folder for $out"
out="$out_dir/$(basename "$out")"

work="$(mktemp -d "${TMPDIR:-/tmp}/pluvos-segments.XXXXXX")"
# The joined file is made beside the output and renamed into place, so the
# name never holds a half-written file.
part="$out_dir/.$(basename "$out").$$.part.mp4"
cleanup() { rm -rf "$work"; rm -f "$part"; }
trap cleanup EXIT
trap 'echo "capture-segments: interrupted" >&2; exit 130' INT TERM

# The program runs under Xvfb when there is no display (always on hosts).
headless="$root/scripts/headless.sh"
common=(--batch --windowed --resolution "$resolution" --aa "$aa" --fps "$fps")
# Only the segments draw: the frame count and the sound need no larger window.
drawn=(--supersample "$supersample")
range=()
[ -z "$from" ] || range+=(--from "$from")
[ -z "$to" ] || range+=(--to "$to")
run_local() {
  if [ -n "${DISPLAY:-}" ]; then (cd "$demo_dir" && "$pluvos" "$@"); else (cd "$demo_dir" && "$headless" "$pluvos" "$@"); fi
}

read -r first count < <(run_local "${common[@]}" "${range[@]}" --print-frames | tail -n 1) ||
  die "the program could not say which frames the range covers"
[[ "$first" =~ ^[0-9]+$ && "$count" =~ ^[0-9]+$ ]] || die "unexpected frame range '$first $count'"

hosts=1
if [ -n "$sshloginfile" ]; then
  hosts="$(grep -cv '^[[:space:]]*\(#\|$\)' "$sshloginfile" || true)"
  [ "$hosts" -ge 1 ] || die "no hosts in $sshloginfile"
fi
[ -n "$segments" ] || segments=$((jobs * hosts))
[ "$segments" -le "$count" ] || segments="$count"

# Segment i covers frames first + count * i / n .. first + count * (i + 1) / n - 1.
: >"$work/segments"
for ((i = 0; i < segments; i++)); do
  a=$((first + count * i / segments))
  b=$((first + count * (i + 1) / segments))
  printf '%03d %d %d\n' "$i" "$a" "$b" >>"$work/segments"
done
echo "capture-segments: frames $first to $((first + count - 1)) at $fps fps in $segments segments" >&2

# llvmpipe's rendering threads shared among the jobs running here.
cores="$(nproc)"
threads=$((cores / jobs))
[ "$threads" -ge 1 ] || threads=1

segment_args=("${common[@]}" "${drawn[@]}" --video-only "${lossless[@]}")
parallel_args=(--halt now,fail=1 --line-buffer --colsep ' ' -j "$jobs" --tagstring 'segment {1}:')
if [ -n "$sshloginfile" ]; then
  # On a host the job runs in a fresh folder of its own; its segment comes
  # back over rsync and the folder is removed.
  parallel_args+=(--sshloginfile "$sshloginfile" --workdir ... --return 'segment_{1}.mp4' --cleanup)
  [ -z "$ssh_command" ] || parallel_args+=(--ssh "$ssh_command")
  # The program finds its data file beside itself, whatever the folder;
  # llvmpipe's threads are the host's cores shared among its jobs.
  # A login does not carry this environment over: sanitizer settings of a
  # checked build go with the job.
  carried=""
  for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!v:-}" ] || carried+="$v=$(printf '%q' "${!v}") "
  done
  job="t=\$((\$(nproc) / $jobs)); ${carried}LP_NUM_THREADS=\$((t > 0 ? t : 1)) SDL_AUDIODRIVER=dummy "
  job+="$(printf '%q ' "$headless" "$pluvos" "${segment_args[@]}")"
  job+="--frames {2}:{3} --capture \"\$PWD\"/segment_{1}.mp4"
else
  # Here the jobs draw on the display if there is one, else each under an
  # Xvfb of its own whose files stay in the work folder.
  launcher=("$pluvos")
  [ -n "${DISPLAY:-}" ] || launcher=("$headless" "$pluvos")
  job="TMPDIR=$(printf '%q' "$work") LP_NUM_THREADS=$threads SDL_AUDIODRIVER=dummy "
  job+="$(printf '%q ' "${launcher[@]}" "${segment_args[@]}")"
  job+="--frames {2}:{3} --capture $(printf '%q' "$work")/segment_{1}.mp4"
fi

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }
started=$(now)
if ! (cd "$work" && parallel "${parallel_args[@]}" "$job" :::: "$work/segments"); then
  die "a segment failed (its message is above); nothing was written to $out"
fi
rendered=$(now)

# The range's sound, once, as the very samples a single capture encodes.
run_local "${common[@]}" "${range[@]}" --sound-only --capture "$work/sound.wav" >/dev/null ||
  die "the sound could not be written"
sounded=$(now)

: >"$work/list"
while read -r i _ _; do
  [ -s "$work/segment_$i.mp4" ] || die "segment $i is missing"
  printf "file '%s'\n" "$work/segment_$i.mp4" >>"$work/list"
done <"$work/segments"
ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$work/list" -i "$work/sound.wav" \
  -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k -shortest -f mp4 "$part" ||
  die "ffmpeg could not join the segments"
mv -f "$part" "$out"
ended=$(now)
echo "capture-segments: wrote $out ($count frames) in $(since "$ended" "$started") s:" \
  "segments $(since "$rendered" "$started") s, sound $(since "$sounded" "$rendered") s," \
  "join $(since "$ended" "$sounded") s" >&2
