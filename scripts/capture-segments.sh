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
#   --cut cost|frames        cut into segments of equal expected cost, learnt
#                            by a short probe (default), or of equal frames
#   --costs FILE             with the cost cut: take each frame's cost from
#                            FILE ("FRAME MS" lines, as the program's
#                            --frame-costs writes them for an earlier capture
#                            at these settings) instead of probing; given
#                            more than once, each frame's mean over the files
#   -j N                     jobs at once on this machine (default 1), or per
#                            host with --sshloginfile
#   --sshloginfile FILE      GNU parallel's login file: one host a line
#                            ("user@host", ":" for this machine, "N/" before
#                            a host for N jobs there)
#   --ssh "COMMAND"          the ssh command for the hosts (default: ssh)
#   --send                   copy the program and its data file to a temporary
#                            folder on each host and run them from there;
#                            without it every host has this build and its
#                            data file at this path
#   --retries N              times a failed segment is tried again, on another
#                            host where there is one (default 2)
#   --keep DIR               keep finished segments in DIR; a run started again
#                            with the same settings and DIR renders only the
#                            segments not yet finished there
#   --lossless               encode the video without loss (exact comparisons)
#   --dry-run                check the hosts, cut the range, print the segments
#                            and stop
#   --pluvos PATH            the program (default: build/demo/pluvos)
#
# Each job renders frames K..L-1 of the show's frame grid (frame n shows the
# music at n / fps seconds) without sound; the program on this machine
# writes and encodes the range's sound once while they render; ffmpeg's
# concat demuxer joins the segments and adds the sound without re-encoding
# either. llvmpipe's threads are shared out among the jobs of a machine.
# Every host is checked before any segment starts. The output appears under
# its name only when whole, and the temporary files (and sent programs) are
# removed in every case.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out="" from="" to="" resolution="1280x720" fps=30 aa="4x" supersample=1 segments="" jobs=1
sshloginfile="" ssh_command="ssh" lossless=() pluvos="$root/build/demo/pluvos"
cut="cost" send=0 retries=2 keep="" dry_run=0 costs_files=()
# Frames the cost probe draws, spread over the range.
PROBE_SAMPLES=60

die() { echo "capture-segments: $*" >&2; exit 1; }
say() { echo "capture-segments: $*" >&2; }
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
    --cut) need_value "$@"; cut="$2"; shift 2 ;;
    --costs) need_value "$@"; costs_files+=("$2"); shift 2 ;;
    -j) need_value "$@"; jobs="$2"; shift 2 ;;
    --sshloginfile) need_value "$@"; sshloginfile="$2"; shift 2 ;;
    --ssh) need_value "$@"; ssh_command="$2"; shift 2 ;;
    --send) send=1; shift ;;
    --retries) need_value "$@"; retries="$2"; shift 2 ;;
    --keep) need_value "$@"; keep="$2"; shift 2 ;;
    --lossless) lossless=(--lossless); shift ;;
    --dry-run) dry_run=1; shift ;;
    --pluvos) need_value "$@"; pluvos="$2"; shift 2 ;;
    -h|--help) sed -n '2,47p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$1' (see --help)" ;;
  esac
done
[ -n "$out" ] || die "--out FILE is required"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "malformed job count '$jobs'"
[ -z "$segments" ] || [[ "$segments" =~ ^[1-9][0-9]*$ ]] || die "malformed segment count '$segments'"
[[ "$fps" =~ ^[1-9][0-9]*$ ]] || die "malformed frame rate '$fps'"
[[ "$supersample" =~ ^[1-4]$ ]] || die "malformed supersampling factor '$supersample' (1 to 4)"
[[ "$retries" =~ ^[0-9]+$ ]] || die "malformed retry count '$retries'"
[ "$cut" = cost ] || [ "$cut" = frames ] || die "unknown cut '$cut' (cost or frames)"
[ "${#costs_files[@]}" = 0 ] || [ "$cut" = cost ] || die "--costs applies to the cost cut only"
[ -n "$sshloginfile" ] || [ "$send" = 0 ] || die "--send needs --sshloginfile"
command -v parallel >/dev/null || die "GNU parallel is not installed (Debian package 'parallel')"
command -v ffmpeg >/dev/null || die "ffmpeg is not installed"

# Every file option is taken relative to the folder the script was started
# in, whatever folder the jobs later run in.
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
pluvos="$(absolute "$pluvos")"
[ -x "$pluvos" ] || die "no program at $pluvos (build first, or --pluvos PATH)"
pluvos="$(cd "$(dirname "$pluvos")" && pwd)/$(basename "$pluvos")"
demo_dir="$(dirname "$pluvos")"
for ((k = 0; k < ${#costs_files[@]}; k++)); do
  costs_files[k]="$(absolute "${costs_files[k]}")"
  [ -r "${costs_files[k]}" ] || die "cannot read ${costs_files[k]}"
done
if [ -n "$sshloginfile" ]; then
  sshloginfile="$(absolute "$sshloginfile")"
  [ -r "$sshloginfile" ] || die "cannot read $sshloginfile"
fi
# The output's folder must exist; the file itself is written last, whole.
out="$(absolute "$out")"
out_dir="$(cd "$(dirname "$out")" 2>/dev/null && pwd)" || die "no folder for $out"
out="$out_dir/$(basename "$out")"
if [ -n "$keep" ]; then
  keep="$(absolute "$keep")"
  mkdir -p "$keep" 2>/dev/null || die "cannot make the folder $keep"
  keep="$(cd "$keep" && pwd)"
fi
# The ssh command as words (a login needs no shell to read it).
read -r -a ssh_words <<<"$ssh_command"
[ "${#ssh_words[@]}" -ge 1 ] || die "empty --ssh command"

work="$(mktemp -d "${TMPDIR:-/tmp}/pluvos-segments.XXXXXX")"
# The joined file is made beside the output and renamed into place, so the
# name never holds a half-written file.
part="$out_dir/.$(basename "$out").$$.part.mp4"
sent_hosts=()
sound_pid=""
# Stops a process and everything it started (the sound's program, its Xvfb
# and ffmpeg when the run ends early).
kill_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
cleanup() {
  local h
  [ -z "$sound_pid" ] || { kill_tree "$sound_pid"; wait "$sound_pid" 2>/dev/null; } || true
  for h in "${sent_hosts[@]}"; do on_host "$h" 'rm -rf -- "$1"' "$send_dir" </dev/null >/dev/null 2>&1 || true; done
  rm -rf "$work"
  rm -f "$part"
}
trap cleanup EXIT
trap 'echo "capture-segments: interrupted" >&2; exit 130' INT TERM

# ---- Hosts -----------------------------------------------------------------
# host_login[h] is a login of the login file (":" for this machine) and
# host_slots[h] its jobs at once. Without a login file there is one host,
# this machine, with -j jobs.
host_login=() host_slots=()
if [ -n "$sshloginfile" ]; then
  while read -r line || [ -n "$line" ]; do
    line="${line%%#*}"
    read -r line <<<"$line" || true
    [ -n "$line" ] || continue
    slots="$jobs"
    if [[ "$line" =~ ^([0-9]+)/(.*)$ ]]; then slots="${BASH_REMATCH[1]}" line="${BASH_REMATCH[2]}"; fi
    [[ "$slots" =~ ^[1-9][0-9]*$ ]] || die "malformed job count in $sshloginfile: '$slots'"
    [[ "$line" =~ ^[^[:space:]]+$ ]] || die "login '$line' in $sshloginfile: a login line with its own ssh command is not supported (use --ssh)"
    for known in "${host_login[@]}"; do [ "$known" != "$line" ] || die "host $line is listed twice in $sshloginfile"; done
    host_login+=("$line") host_slots+=("$slots")
  done <"$sshloginfile"
  [ "${#host_login[@]}" -ge 1 ] || die "no hosts in $sshloginfile"
else
  host_login=(":") host_slots=("$jobs")
fi
hosts="${#host_login[@]}"

# A single-quoted word for a POSIX shell on the other side.
sq() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
# Runs the sh script $2 with arguments on host $1: here directly, elsewhere
# through the ssh command with every word quoted for the remote shell.
on_host() {
  local login="${host_login[$1]}" script="$2"
  shift 2
  if [ "$login" = ":" ]; then
    sh -c "$script" sh "$@"
  else
    local command="sh -c $(sq "$script") sh" word
    for word in "$@"; do command+=" $(sq "$word")"; done
    "${ssh_words[@]}" "$login" "$command"
  fi
}

headless="$root/scripts/headless.sh"
data_file=""
for candidate in "$demo_dir/data.ztl" "$demo_dir/../share/games/pluvos/data.ztl"; do
  if [ -r "$candidate" ]; then data_file="$candidate"; break; fi
done
local_version="$("$pluvos" --version)" || die "$pluvos --version failed"

# What a host lacks to render with the program $1, the Xvfb wrapper $2 ("":
# none needed) and the commands $3, then its cores and the program's version.
check_script='
missing=""
if [ -x "$1" ]; then
  version="$("$1" --version 2>&1)" || missing="$missing, a program that runs ($1: $version)"
else
  missing="$missing, the program ($1)"
fi
dir="$(dirname "$1")"
[ -r "$dir/data.ztl" ] || [ -r "$dir/../share/games/pluvos/data.ztl" ] || missing="$missing, its data file ($dir/data.ztl)"
[ -z "$2" ] || [ -x "$2" ] || missing="$missing, the Xvfb wrapper ($2)"
for tool in $3; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing, $tool"
done
echo "cores $(nproc 2>/dev/null || echo 1)"
echo "version $version"
echo "missing ${missing#, }"
'
# Makes the folder $1 (new, or made by this run under another login of the
# same machine) and unpacks standard input into it.
receive_script='
mkdir -m 700 "$1" 2>/dev/null || { [ -d "$1" ] && [ ! -L "$1" ] && [ -O "$1" ]; } || { echo "cannot make $1" >&2; exit 1; }
tar -C "$1" -xf -
'

host_program="$pluvos" host_headless="$headless" send_dir=""
if [ "$send" = 1 ]; then
  [ -n "$data_file" ] || die "no data file beside $pluvos to send"
  token="$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  send_dir="/tmp/pluvos-send.$token"
  host_program="$send_dir/pluvos" host_headless="$send_dir/headless.sh"
  tar -cf "$work/send.tar" -C "$demo_dir" pluvos -C "$(dirname "$data_file")" data.ztl -C "$root/scripts" headless.sh ||
    die "cannot pack the program to send"
fi

# Jobs here draw on the display when there is one; on hosts, under Xvfb.
host_tools="Xvfb xvfb-run xauth ffmpeg rsync" host_wrapper="$host_headless"
if [ -z "$sshloginfile" ]; then
  host_tools="Xvfb xvfb-run xauth ffmpeg"
  [ -z "${DISPLAY:-}" ] || { host_tools="ffmpeg"; host_wrapper=""; }
fi
host_cores=()
failed_checks=0
for ((h = 0; h < hosts; h++)); do
  name="${host_login[$h]}"
  [ "$name" != ":" ] || name="this machine"
  if [ "$send" = 1 ]; then
    sent_hosts+=("$h")
    on_host "$h" "$receive_script" "$send_dir" <"$work/send.tar" ||
      die "could not send the program to $name"
    say "sent the program and its data to $name ($send_dir)"
  fi
  report="$(on_host "$h" "$check_script" "$host_program" "$host_wrapper" "$host_tools" </dev/null)" ||
    die "could not run a check on $name"
  cores="$(sed -n 's/^cores \([0-9][0-9]*\)$/\1/p' <<<"$report")"
  version="$(sed -n 's/^version //p' <<<"$report")"
  missing="$(sed -n 's/^missing //p' <<<"$report")"
  if [ -n "$missing" ]; then
    say "$name lacks $missing"
    failed_checks=$((failed_checks + 1))
  elif [ "$version" != "$local_version" ]; then
    say "$name runs another build of the program: '$version', here '$local_version'"
    failed_checks=$((failed_checks + 1))
  fi
  host_cores+=("${cores:-1}")
done
[ "$failed_checks" = 0 ] || die "$failed_checks host(s) cannot render (see above); no segment was started"

# ---- The range and its cut ---------------------------------------------------
run_local() {
  if [ -n "${DISPLAY:-}" ]; then (cd "$demo_dir" && "$pluvos" "$@"); else (cd "$demo_dir" && "$headless" "$pluvos" "$@"); fi
}
common=(--batch --windowed --resolution "$resolution" --aa "$aa" --fps "$fps")
# Only the segments (and the probe) draw: the frame count and the sound need
# no larger window.
drawn=(--supersample "$supersample")
range=()
[ -z "$from" ] || range+=(--from "$from")
[ -z "$to" ] || range+=(--to "$to")

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }

# The settings a kept segment was made with; a kept folder is used again
# only with the very same ones, and then with the cut it was made with.
settings="version $local_version
range ${from:-start} ${to:-end} at $fps fps
picture $resolution aa $aa supersample $supersample ${lossless[*]:-lossy}"
store="$work/segments.d"
mkdir -p "$store"
reuse_cut=0
if [ -n "$keep" ]; then
  store="$keep"
  exec 9>"$keep/.lock"
  flock -n 9 || die "another run is using $keep"
  if [ -e "$keep/settings" ]; then
    [ "$(cat "$keep/settings")" = "$settings" ] ||
      die "$keep holds segments made with other settings (see $keep/settings); use another folder"
    [ -s "$keep/segments" ] || die "$keep/settings has no cut beside it ($keep/segments)"
    reuse_cut=1
  elif compgen -G "$keep/segment_*.mp4" >/dev/null; then
    die "$keep holds segments without their settings; use another folder"
  fi
  # Part files of a run that was killed.
  rm -f "$keep"/.segment_*.part-*.mp4
fi

# Slots: one per job of each host, in the login file's order; segment i is
# first given to slot i mod slots, and weighs that host's cores shared among
# its jobs, so faster hosts get more of the range.
slot_host=() slot_weight=()
for ((h = 0; h < hosts; h++)); do
  for ((s = 0; s < host_slots[h]; s++)); do
    slot_host+=("$h")
    slot_weight+=("$(awk -v c="${host_cores[$h]}" -v n="${host_slots[$h]}" 'BEGIN { printf "%.4f", c / n }')")
  done
done
slots="${#slot_host[@]}"
[ -n "$segments" ] || segments="$slots"

if [ "$reuse_cut" = 1 ]; then
  cp "$keep/segments" "$work/segments"
  segments="$(wc -l <"$work/segments")"
  read -r _ first _ <"$work/segments"
  count=$(($(tail -n 1 "$work/segments" | awk '{ print $3 }') - first))
  say "resuming in $keep: frames $first to $((first + count - 1)) in $segments segments"
elif [ "$cut" = cost ] && [ "${#costs_files[@]}" -gt 0 ]; then
  # Costs kept from earlier captures: every frame of the range that a record
  # has, at its mean over the records that have it (a frame none has costs
  # what the one before it cost). One run's costs stray from another's by
  # a tenth or more over a few seconds of the show on a busy machine; the
  # mean of several runs foresees the next one better.
  read -r first count < <(run_local "${common[@]}" "${range[@]}" --print-frames | tail -n 1) ||
    die "the program refused the range (its message is above)"
  [[ "$first" =~ ^[0-9]+$ && "$count" =~ ^[0-9]+$ ]] || die "unexpected frame range '$first $count'"
  step=1 overhead_ms=0
  awk -v first="$first" -v count="$count" '
    NF == 2 && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+(\.[0-9]+)?$/ && $1 >= first && $1 < first + count {
      sum[$1 + 0] += $2; n[$1 + 0]++ }
    END { for (f in sum) printf "cost %d %.3f\n", f, sum[f] / n[f] }' "${costs_files[@]}" | sort -n -k 2 >"$work/costs"
  [ -s "$work/costs" ] ||
    die "${costs_files[*]} has no cost for any frame from $first to $((first + count - 1))"
  say "costs: $(wc -l <"$work/costs") of $count frames from ${costs_files[*]}"
elif [ "$cut" = cost ]; then
  # The probe: the program draws frames spread over the range unseen, as a
  # capture at this size would, and reports what each one cost.
  probe_started=$(now)
  run_local "${common[@]}" "${drawn[@]}" "${range[@]}" --probe "$PROBE_SAMPLES" >"$work/probe" ||
    die "the program refused the range or its cost probe failed (its message is above)"
  probe_seconds="$(since "$(now)" "$probe_started")"
  read -r first count step < <(sed -n 's/^frames //p' "$work/probe")
  [[ "$first" =~ ^[0-9]+$ && "$count" =~ ^[0-9]+$ && "$step" =~ ^[1-9][0-9]*$ ]] ||
    die "unexpected frame range '$first $count $step' from the cost probe"
  grep '^cost ' "$work/probe" >"$work/costs" || die "the cost probe reported no frame"
  drawing="$(awk '{ s += $3 } END { printf "%.1f", s / 1000 }' "$work/costs")"
  # What a segment costs besides its frames: the probe's start-up and end.
  overhead_ms="$(awk -v w="$probe_seconds" -v d="$drawing" 'BEGIN { o = (w - d) * 1000; printf "%.0f", (o > 0 ? o : 0) }')"
  say "probe: $(wc -l <"$work/costs") of $count frames drawn in $probe_seconds s ($drawing s drawing)"
else
  read -r first count < <(run_local "${common[@]}" "${range[@]}" --print-frames | tail -n 1) ||
    die "the program refused the range (its message is above)"
  [[ "$first" =~ ^[0-9]+$ && "$count" =~ ^[0-9]+$ ]] || die "unexpected frame range '$first $count'"
fi

if [ "$reuse_cut" = 0 ]; then
  [ "$segments" -le "$count" ] || segments="$count"
  weights=""
  for ((i = 0; i < segments; i++)); do weights+="${slot_weight[$((i % slots))]} "; done
  if [ "$cut" = cost ]; then
    # Segment i gets the frames whose summed cost, with the per-segment
    # overhead, is its weight's share of the whole; each frame costs what the
    # probed frame at or before it cost. Lines: index, first frame, end
    # frame, expected milliseconds.
    awk -v first="$first" -v count="$count" -v k="$step" -v weights="$weights" -v S="$overhead_ms" '
      { c[int(($2 - first) / k)] = $3 }
      END {
        n = split(weights, w, " ")
        # Frames before the first known cost cost what it costs.
        cum[0] = 0; last = 0
        for (f = 0; f < count; f++) { j = int(f / k); if (j in c) { last = c[j]; break } }
        for (f = 0; f < count; f++) { j = int(f / k); if (j in c) last = c[j]; cum[f + 1] = cum[f] + last }
        W = 0; for (i = 1; i <= n; i++) W += w[i]
        X = (cum[count] + n * S) / W
        a = 0; target = 0
        for (i = 1; i <= n; i++) {
          if (i == n) b = count
          else {
            share = w[i] * X - S; if (share < 0) share = 0
            target += share
            limit = count - (n - i)
            b = a + 1
            while (b < limit && cum[b + 1] <= target) b++
            if (b < limit && target - cum[b] > cum[b + 1] - target) b++
          }
          printf "%03d %d %d %.0f\n", i - 1, first + a, first + b, cum[b] - cum[a]
          a = b
        }
      }' "$work/costs" >"$work/segments"
  else
    # Segment i covers frames first + count * i / n .. first + count * (i + 1) / n - 1.
    : >"$work/segments"
    for ((i = 0; i < segments; i++)); do
      printf '%03d %d %d -\n' "$i" $((first + count * i / segments)) $((first + count * (i + 1) / segments)) >>"$work/segments"
    done
  fi
  if [ -n "$keep" ]; then
    cp "$work/segments" "$keep/segments"
    printf '%s\n' "$settings" >"$keep/settings"
  fi
fi
say "frames $first to $((first + count - 1)) at $fps fps in $segments segments ($cut cut)"
while read -r i a b ms; do
  if [ "$ms" = "-" ]; then ms=""; else ms="expected $(awk -v m="$ms" 'BEGIN { printf "%.2f", m / 1000 }') s of drawing"; fi
  say "  segment $i: frames $a to $((b - 1)) ($((b - a)) frames${ms:+, $ms})"
done <"$work/segments"
[ "$dry_run" = 0 ] || exit 0

# ---- Rendering, with retries -------------------------------------------------
# Whether $1 is a whole segment of $2 frames: that many video packets, and
# its last second decodes without an error.
segment_whole() {
  [ -s "$1" ] || return 1
  local n
  n="$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
    -of csv=p=0 "$1" 2>/dev/null)" || return 1
  [ "$n" = "$2" ] || return 1
  [ -z "$(ffmpeg -nostdin -v error -sseof -1 -i "$1" -map 0:v -f null - 2>&1)" ]
}

segment_args=("${common[@]}" "${drawn[@]}" --video-only "${lossless[@]}")
# A job's argument is the line "INDEX FIRST END" (GNU parallel's host groups
# bind only whole arguments, so the fields are taken out by name).
parallel_args=(--line-buffer --rpl '{seg} s/ .*//' --rpl '{from} s/^\S+ (\S+) .*/$1/' --rpl '{end} s/.* //'
  --tagstring 'segment {seg}:' --joblog "$work/joblog")
if [ -n "$sshloginfile" ]; then
  # Host h is the host group hH; a segment goes to the groups it may run on.
  : >"$work/logins"
  for ((h = 0; h < hosts; h++)); do printf '@h%d/%d/%s\n' "$h" "${host_slots[$h]}" "${host_login[$h]}" >>"$work/logins"; done
  # On a host the job runs in a fresh folder of its own; its segment comes
  # back over rsync and the folder is removed.
  parallel_args+=(--hostgroups --sshloginfile "$work/logins" --workdir ... --return 'segment_{seg}.mp4' --cleanup
    --ssh "$ssh_command")
  # llvmpipe's threads are the host's cores shared among its jobs. A login
  # does not carry this environment over: sanitizer settings of a checked
  # build go with the job.
  carried=""
  for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!v:-}" ] || carried+="$v=$(printf '%q' "${!v}") "
  done
  # GNU parallel names the job's host in PARALLEL_SSHLOGIN.
  job="case \"\$PARALLEL_SSHLOGIN\" in "
  for ((h = 0; h < hosts; h++)); do
    job+="$(printf '%q' "${host_login[$h]}")|*/$(printf '%q' "${host_login[$h]}")) n=${host_slots[$h]} ;; "
  done
  job+="*) n=$jobs ;; esac; t=\$((\$(nproc) / n)); ${carried}LP_NUM_THREADS=\$((t > 0 ? t : 1)) SDL_AUDIODRIVER=dummy "
  job+="$(printf '%q ' "$host_headless" "$host_program" "${segment_args[@]}")"
  job+="--frames {from}:{end} --capture \"\$PWD\"/segment_{seg}.mp4"
else
  # Here the jobs draw on the display if there is one, else each under an
  # Xvfb of its own whose files stay in the work folder.
  launcher=("$pluvos")
  [ -n "${DISPLAY:-}" ] || launcher=("$headless" "$pluvos")
  threads=$(($(nproc) / jobs))
  [ "$threads" -ge 1 ] || threads=1
  parallel_args+=(-j "$jobs")
  job="TMPDIR=$(printf '%q' "$work") LP_NUM_THREADS=$threads SDL_AUDIODRIVER=dummy "
  job+="$(printf '%q ' "${launcher[@]}" "${segment_args[@]}")"
  job+="--frames {from}:{end} --capture $(printf '%q' "$store")/segment_{seg}.mp4"
fi

# failed_on[i]: the hosts segment i failed on, as " h1 h2 ".
declare -A failed_on=()
declare -A host_index=()
for ((h = 0; h < hosts; h++)); do host_index["${host_login[$h]}"]="$h"; done

host_name() { if [ "$1" = ":" ]; then echo "this machine"; else echo "$1"; fi; }
started=$(now)
# The range's sound, once, as the very samples a single capture encodes,
# made and encoded here while the segments render, so that the join after
# them only copies streams.
(
  run_local "${common[@]}" "${range[@]}" --sound-only --capture "$work/sound.wav" >/dev/null &&
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/sound.wav" -c:a aac -b:a 192k "$work/sound.m4a" &&
    now >"$work/sounded"
) &
sound_pid=$!
reused=0
for ((attempt = 0; ; attempt++)); do
  : >"$work/todo"
  while read -r i a b _; do
    if segment_whole "$store/segment_$i.mp4" $((b - a)); then
      [ "$attempt" -gt 0 ] || { reused=$((reused + 1)); [ -z "$keep" ] || say "segment $i is already whole in $keep"; }
      continue
    fi
    rm -f "$store/segment_$i.mp4"
    line="$i $a $b"
    if [ -n "$sshloginfile" ]; then
      if [ "$attempt" = 0 ]; then
        groups="h${slot_host[$((10#$i % slots))]}"
      else
        # Any host it has not failed on; all of them when it failed on each.
        groups=""
        for ((h = 0; h < hosts; h++)); do [[ "${failed_on[$i]:-}" == *" $h "* ]] || groups+="+h$h"; done
        [ -n "$groups" ] || for ((h = 0; h < hosts; h++)); do groups+="+h$h"; done
        groups="${groups#+}"
      fi
      line+="@$groups"
    fi
    echo "$line" >>"$work/todo"
  done <"$work/segments"
  [ -s "$work/todo" ] || break
  if [ "$attempt" -gt "$retries" ]; then
    die "a segment failed $((retries + 1)) times (its messages are above); nothing was written to $out"
  fi
  [ "$attempt" = 0 ] || say "trying $(wc -l <"$work/todo") failed segment(s) again (retry $attempt of $retries)"
  rm -f "$work/joblog"
  (cd "$store" && parallel "${parallel_args[@]}" "$job" :::: "$work/todo") || true
  # Which host each failed segment ran on, from the job log.
  while IFS=$'\t' read -r _ host _ _ _ _ status signal command; do
    [[ "$command" =~ segment_([0-9]+)\.mp4 ]] || continue
    i="${BASH_REMATCH[1]}"
    a_b="$(awk -v i="$i" '$1 == i { print $2, $3 }' "$work/segments")"
    if [ "$status" != 0 ] || [ "$signal" != 0 ] || ! segment_whole "$store/segment_$i.mp4" $((${a_b#* } - ${a_b% *})); then
      failed_on[$i]="${failed_on[$i]:- } ${host_index[$host]:-0} "
      say "segment $i failed on $(host_name "$host")"
    elif [ "$attempt" -gt 0 ]; then
      say "segment $i done on $(host_name "$host") (retry $attempt)"
    fi
  done < <(tail -n +2 "$work/joblog" 2>/dev/null)
done
rendered=$(now)

wait "$sound_pid" || { sound_pid=""; die "the sound could not be written"; }
sound_pid=""
sounded=$(now)

: >"$work/list"
while read -r i _ _ _; do
  printf "file '%s'\n" "$store/segment_$i.mp4" >>"$work/list"
done <"$work/segments"
ffmpeg -nostdin -hide_banner -loglevel error -y -f concat -safe 0 -i "$work/list" -i "$work/sound.m4a" \
  -map 0:v -map 1:a -c copy -shortest -f mp4 "$part" ||
  die "ffmpeg could not join the segments"
mv -f "$part" "$out"
ended=$(now)
say "wrote $out ($count frames) in $(since "$ended" "$started") s:" \
  "segments $(since "$rendered" "$started") s ($((segments - reused)) rendered, $reused kept)," \
  "sound ready $(since "$(cat "$work/sounded")" "$started") s after the start (beside the segments)," \
  "waited for it $(since "$sounded" "$rendered") s, join $(since "$ended" "$sounded") s"
