#!/usr/bin/env bash
# Measures how far the picture is from the sound in a real-time run.
#
# The demo plays the click track (a click on every beat, built into
# build/sync/ by tools/click_track) in real time under Xvfb. With the pulse
# or alsa driver its sound goes to a PulseAudio server of this script's own
# (user mode, a null sink only, no hardware modules, a private runtime
# folder; a user's own sound server is never contacted), whose null sink's
# monitor is recorded with wall-clock timestamps; pluvos-tool sync-offsets
# then compares each click with the first frame of the frame-times file that
# shows its beat, and with the music clock's readings of the clock-times file
# (a demo without --clock-times: the frames' beats stand for them). The dummy driver plays to nothing; its run reports only how
# the picture's beat keeps pace with the wall clock.
#
# usage: scripts/sync-measure.sh [options]
#   --driver pulse|alsa|dummy   SDL's audio driver (default pulse; alsa goes
#                               through ALSA's pulse plugin)
#   --from BEAT                 where the run starts (default 8)
#   --resolution WxH            the demo's window (default 320x180)
#   --no-actions                no transport keys: a plain run
#   --seconds S                 how long the run lasts before Esc (default 18,
#                               the transport keys included; longer when the
#                               picture stalls, as each key waits for a few
#                               seconds of picture after the one before)
#   --audio-offset MS           passed on to the demo
#   --kill-server-after S       kill the sound server S seconds into the run,
#                               then check that the demo goes on and ends on Esc
#   --out DIR                   keep the run's files there (default: a
#                               temporary folder, removed at the end)
#   --build DIR                 the build folder (default build/)
#   --pluvos FILE               run this demo binary instead of the build's
#                               (to compare another build's clock)
#
# Prints the figures of pluvos-tool sync-offsets; exits 1 with a message when
# something cannot be set up or run (the server does not start, the demo
# fails, no clicks are heard). Every wait has a time limit, and the server,
# the recorder and the demo are ended on every way out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

driver=pulse
from=8
resolution=320x180
actions=1
seconds=18
audio_offset=""
kill_after=""
out=""
build="$root/build"
pluvos=""
while [ $# -gt 0 ]; do
  case "$1" in
    --driver) driver="${2:?}"; shift 2 ;;
    --from) from="${2:?}"; shift 2 ;;
    --resolution) resolution="${2:?}"; shift 2 ;;
    --no-actions) actions=0; shift ;;
    --seconds) seconds="${2:?}"; shift 2 ;;
    --audio-offset) audio_offset="${2:?}"; shift 2 ;;
    --kill-server-after) kill_after="${2:?}"; shift 2 ;;
    --out) out="${2:?}"; shift 2 ;;
    --build) build="${2:?}"; shift 2 ;;
    --pluvos) pluvos="${2:?}"; shift 2 ;;
    *) echo "sync-measure: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$driver" in pulse|alsa|dummy) ;; *) echo "sync-measure: unknown driver $driver" >&2; exit 2 ;; esac
for n in "$from" "$seconds" ${kill_after:+"$kill_after"}; do
  [[ "$n" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "sync-measure: not a number: $n" >&2; exit 2; }
done
[[ "$resolution" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "sync-measure: not a size WxH: $resolution" >&2; exit 2; }
[ -z "$audio_offset" ] || [[ "$audio_offset" =~ ^-?[0-9]+$ ]] || { echo "sync-measure: not a number: $audio_offset" >&2; exit 2; }

fail() { echo "sync-measure: $*" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/headless.sh" "$0" --driver "$driver" --from "$from" --resolution "$resolution" --seconds "$seconds" \
    $([ "$actions" = 1 ] || echo --no-actions) ${audio_offset:+--audio-offset "$audio_offset"} \
    ${kill_after:+--kill-server-after "$kill_after"} ${out:+--out "$out"} --build "$build" \
    ${pluvos:+--pluvos "$pluvos"}
fi

pluvos="${pluvos:-$build/demo/pluvos}"
tool="$build/pluvos-tool"
sync="$build/sync"
[ -x "$pluvos" ] && [ -x "$tool" ] || fail "build the demo first ($pluvos, $tool)"
[ -f "$sync/data/common/music/click.ogg" ] || fail "the click track is missing: build the target click_track"
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps.sh)"
if [ "$driver" != dummy ]; then
  command -v pulseaudio >/dev/null && command -v parec >/dev/null && command -v pactl >/dev/null ||
    fail "pulseaudio and pulseaudio-utils are not installed (scripts/install-deps.sh)"
fi

# The measurement's working folder: the demo's data with the click track in
# the soundtrack's place, packed once into its own data.ztl.
for entry in "$build/demo/data"/*; do
  name="$(basename "$entry")"
  [ "$name" = common ] || ln -sfn "$entry" "$sync/data/$name"
done
for entry in "$build/demo/data/common"/*; do
  name="$(basename "$entry")"
  [ "$name" = music ] || ln -sfn "$entry" "$sync/data/common/$name"
done
if [ ! -f "$sync/data.ztl" ] || [ "$sync/data/common/music/click.ogg" -nt "$sync/data.ztl" ] ||
   [ "$build/demo/pluvos" -nt "$sync/data.ztl" ]; then
  (cd "$sync" && SDL_AUDIODRIVER=dummy timeout 600 "$build/demo/pluvos" --pack-only --batch --windowed \
    --resolution 320x180 --aa none >pack.log 2>&1) || fail "packing $sync/data.ztl failed (see $sync/pack.log)"
fi

keep_out=1
if [ -z "$out" ]; then out="$(mktemp -d /tmp/pluvos-sync.XXXXXX)"; keep_out=0; fi
mkdir -p "$out"
runtime="$(mktemp -d /tmp/pluvos-pulse.XXXXXX)"
# The server, the recorder and the demo each run under timeout with a limit
# past the whole run, so that not even a killed script leaves one behind;
# their pids here are timeout's, which passes a TERM on.
limit=$(( ${seconds%.*} + 900 ))
server_pid="" parec_pid="" stamp_pid="" demo_pid=""
cleanup() {
  for pid in $demo_pid $parec_pid $stamp_pid $server_pid; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in $demo_pid $parec_pid $stamp_pid $server_pid; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$runtime"
  [ "$keep_out" = 1 ] || rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

client_env=()
if [ "$driver" != dummy ]; then
  # A server of our own: user mode (also as root), no configuration script,
  # only a null sink and a socket in the private runtime folder.
  socket="$runtime/native"
  HOME="$runtime" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" PULSE_RUNTIME_PATH="$runtime" \
    timeout -k 5 "$limit" pulseaudio --daemonize=no --exit-idle-time=-1 -n --system=no --disallow-exit --use-pid-file=no \
      --disallow-module-loading --log-target=stderr \
      --load="module-null-sink sink_name=pluvos_sync rate=44100 channels=2" \
      --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
      >"$out/server.log" 2>&1 &
  server_pid=$!
  printf 'autospawn = no\n' >"$runtime/client.conf"
  client_env=(PULSE_SERVER="unix:$socket" PULSE_CLIENTCONFIG="$runtime/client.conf"
              PULSE_RUNTIME_PATH="$runtime" PULSE_SINK=pluvos_sync)
  up=0
  for _ in $(seq 1 100); do
    kill -0 "$server_pid" 2>/dev/null || break
    if env "${client_env[@]}" timeout 5 pactl info >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
  done
  if [ "$up" != 1 ]; then
    echo "sync-measure: the PulseAudio server did not start; its log:" >&2
    tail -n 20 "$out/server.log" >&2 || true
    exit 1
  fi
  mkfifo "$runtime/pcm"
  timeout -k 5 "$limit" "$tool" stamp-pcm "$out/recording.raw" "$out/recording.stamps" <"$runtime/pcm" &
  stamp_pid=$!
  env "${client_env[@]}" timeout -k 5 "$limit" parec -d pluvos_sync.monitor --raw --format=s16le --rate=44100 --channels=2 \
    --latency-msec=5 >"$runtime/pcm" 2>"$out/parec.log" &
  parec_pid=$!
fi

# The clock's own readings, where the demo writes them.
clock_times=()
if "$pluvos" --help 2>/dev/null | grep -q -- '--clock-times'; then clock_times=(--clock-times "$out/clock.txt"); fi
demo_env=(SDL_AUDIODRIVER="$driver")
[ "$driver" != alsa ] || demo_env+=(AUDIODEV=pulse)
: >"$out/events.txt"
(cd "$sync" && exec env "${client_env[@]}" "${demo_env[@]}" timeout -k 5 "$limit" "$pluvos" --windowed --resolution "$resolution" --aa none \
  --no-vsync --from "$from" --frame-times "$out/frames.txt" "${clock_times[@]}" ${audio_offset:+--audio-offset "$audio_offset"} \
  >"$out/demo.out" 2>"$out/demo.err") &
demo_pid=$!

# The timeline runs once the frame-times file has frames.
started=""
for _ in $(seq 1 1800); do
  kill -0 "$demo_pid" 2>/dev/null || break
  frames_so_far="$(grep -vc "^#" "$out/frames.txt" 2>/dev/null || true)"
  if [ "${frames_so_far:-0}" -ge 2 ]; then started="$(now)"; break; fi
  sleep 0.1
done
if [ -z "$started" ]; then
  echo "sync-measure: the demo did not start its timeline; its output:" >&2
  tail -n 20 "$out/demo.err" "$out/demo.out" >&2 || true
  exit 1
fi
window=""
for _ in $(seq 1 50); do
  window="$(timeout 5 xdotool search --name '^Pluvos$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the demo's window was not found"

key() {  # key NAME LABEL: presses NAME in the demo's window and notes when
  timeout 30 xdotool windowfocus --sync "$window" key "$1" >/dev/null 2>&1 || fail "xdotool could not press $1 within 30 s"
  echo "$2 $(now)" >>"$out/events.txt"
}
wait_until() {  # wait_until SECONDS: sleeps until SECONDS after the start
  local left
  left="$(awk -v s="$started" -v t="$1" -v n="$(now)" 'BEGIN { d = s + t - n; print (d > 0 ? d : 0) }')"
  sleep "$left"
}

if [ -n "$kill_after" ]; then
  wait_until "$kill_after"
  # The server itself (timeout's child) dies at once, as in a crash.
  pkill -KILL -P "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  echo "server killed $(now)" >>"$out/events.txt"
  before="$(grep -vc '^#' "$out/frames.txt" || true)"
  sleep 3
  kill -0 "$demo_pid" 2>/dev/null && alive=1 || alive=0
  after="$(grep -vc '^#' "$out/frames.txt" || true)"
  if [ "$alive" = 1 ]; then
    echo "server gone: the demo goes on ($((after - before)) frames in 3 s)"
    key Escape quit
    for _ in $(seq 1 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$demo_pid" 2>/dev/null; then fail "the demo did not end within 10 s of Esc after the server went away"; fi
  fi
  status=0
  wait "$demo_pid" || status=$?
  demo_pid=""
  echo "server gone: the demo ended with status $status"
  exit "$status"
fi

# The wall clock of the newest frame written so far.
last_frame_wall() { awk '!/^#/ { w = $3 } END { print w }' "$out/frames.txt" 2>/dev/null || true; }
act_at=""
act() {  # act GAP KEY LABEL: presses KEY once the picture has run GAP seconds past the last key (or the start)
  local from="${act_at:-$started}"
  wait_until_picture "$(awk -v f="$from" -v g="$1" 'BEGIN { printf "%.6f", f + g }')"
  key "$2" "$3"
  act_at="$(now)"
}
wait_until_picture() {  # wait_until_picture WALL: until a frame was shown at WALL or later (at most 120 s)
  local w
  for _ in $(seq 1 1200); do
    kill -0 "$demo_pid" 2>/dev/null || { tail -n 20 "$out/demo.err" >&2 || true; fail "the demo ended before Esc"; }
    w="$(last_frame_wall)"
    if [ -n "$w" ] && awk -v w="$w" -v t="$1" 'BEGIN { exit !(w >= t) }'; then return 0; fi
    sleep 0.1
  done
  fail "the picture did not go on for 120 s"
}

# Each key comes a few seconds of picture after the one before: a picture
# that stalls holds the next key back, so that each action is measured on
# its own.
if [ "$actions" = 1 ]; then
  act 4 Right right
  act 4 Next pagedown
  act 4 space pause
  act 1.5 space resume
  act "$(awk -v s="$seconds" 'BEGIN { d = s - 13.5; print (d > 1 ? d : 1) }')" Escape quit
else
  act "$seconds" Escape quit
fi
for _ in $(seq 1 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end within 10 s of Esc"
status=0
wait "$demo_pid" || status=$?
demo_pid=""
[ "$status" = 0 ] || { tail -n 20 "$out/demo.err" >&2; fail "the demo ended with status $status"; }

if [ "$driver" = dummy ]; then
  "$tool" sync-offsets "$out/frames.txt" --pace 130 --events "$out/events.txt"
  exit $?
fi
sleep 0.3  # the last clicks reach the monitor
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
parec_pid=""
for _ in $(seq 1 50); do kill -0 "$stamp_pid" 2>/dev/null || break; sleep 0.1; done
wait "$stamp_pid" 2>/dev/null || true
stamp_pid=""
"$tool" sync-offsets "$out/frames.txt" "$out/recording.raw" "$out/recording.stamps" --events "$out/events.txt" \
  ${clock_times:+--clock "$out/clock.txt"}
