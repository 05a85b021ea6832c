#!/usr/bin/env bash
# What N machines like this one would take for a capture in N segments, cut
# by frame count and by cost, from one per-frame cost record of a single
# whole capture (pluvos --capture ... --frame-costs FILE) made at the same
# settings. Run it alone on the machine (the cost cuts probe the program):
#
#   bench/segment-makespan.sh --costs FILE --video FILE.mp4 \
#       --single SECONDS --startup SECONDS --join SECONDS [--sound SECONDS]
#       [--link MBPS] [--cut-costs FILE ...]
#       [capture-segments.sh options: --resolution, --aa, --fps, --pluvos ...]
#
#   --costs      the record: one "FRAME MS" line per frame of the whole show;
#                the segments' costs are summed from it
#   --cut-costs  another capture's record at the same settings (once per
#                record): adds the cut that capture-segments.sh --costs
#                makes from them ("record"), judged by --costs (so the cut
#                does not see the costs it is judged by)
#   --video      that capture's file: each frame's encoded size gives the
#                segment's size, and so its copy time over the link
#   --single     the whole capture's wall time in one process (for total / N)
#   --startup    a segment's wall time beyond its frames' recorded cost
#                (start-up, loading, encoder end), measured by real runs
#   --join       the join, measured (a copy of the segments' streams and of
#                the encoded sound)
#   --sound      the range's sound written and encoded, measured; it is made
#                while the segments render, so it only counts when the
#                longest segment is shorter (default 0)
#   --link       the link that copies the longest segment back, in MB/s
#                (default 117, about 1 Gbit/s)
#
# For N = 2, 4, 8, 16 and each cut (equal frames; cost by the script's
# probe; cost by the --cut-costs record) it prints the longest segment
# (startup + its frames' recorded cost), the makespan (the longer of it and
# the sound, + join + copy of that segment), the ideal (single / N),
# makespan / ideal, and the longest segment's frames K:L (to check the
# estimate by a real run). The probe's cut probes the program: run it alone
# on the machine (flock -x /work/cpu.lock ...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
costs="" video="" single="" startup="" join="" sound=0 link=117 cut_costs=() pass=()
die() { echo "segment-makespan: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
  case "$1" in
    --costs) costs="$2"; shift 2 ;;
    --video) video="$2"; shift 2 ;;
    --single) single="$2"; shift 2 ;;
    --startup) startup="$2"; shift 2 ;;
    --join) join="$2"; shift 2 ;;
    --link) link="$2"; shift 2 ;;
    --sound) sound="$2"; shift 2 ;;
    --cut-costs) cut_costs+=(--costs "$2"); [ -r "$2" ] || die "cannot read $2"; shift 2 ;;
    *) pass+=("$1"); shift ;;
  esac
done
[ -r "$costs" ] || die "--costs FILE is required"
[ -r "$video" ] || die "--video FILE is required"
number='^[0-9]+([.][0-9]+)?$'
for v in "$single" "$startup" "$join" "$sound" "$link"; do [[ "$v" =~ $number ]] || die "malformed number '$v'"; done

work="$(mktemp -d "${TMPDIR:-/tmp}/pluvos-makespan.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Each frame's encoded size, in the record's order of frames.
ffprobe -v error -select_streams v:0 -show_entries packet=pts,size -of csv=p=0 "$video" |
  sort -t, -k1,1n | cut -d, -f2 >"$work/sizes"
[ "$(wc -l <"$work/sizes")" = "$(wc -l <"$costs")" ] || die "$video and $costs differ in frame count"
paste -d' ' "$costs" "$work/sizes" >"$work/frames"
first="$(head -n 1 "$work/frames" | cut -d' ' -f1)"
count="$(wc -l <"$work/frames")"

printf '%-3s %-6s %9s %9s %9s %7s  %s\n' N cut longest makespan ideal ratio "longest's frames"
for n in 2 4 8 16; do
  : >"$work/cut.frames"
  for ((i = 0; i < n; i++)); do
    echo "$((first + count * i / n)) $((first + count * (i + 1) / n))" >>"$work/cut.frames"
  done
  # The script's own cuts, from its dry run: "FIRST END" per segment.
  script_cut() {
    "$root/scripts/capture-segments.sh" --out "$work/unused.mp4" --segments "$n" --cut cost --dry-run "$@" "${pass[@]}" \
      2>"$work/dry" || { cat "$work/dry" >&2; die "the cost cut failed"; }
    sed -n 's/^capture-segments:   segment [0-9]*: frames \([0-9]*\) to \([0-9]*\) .*/\1 \2/p' "$work/dry" |
      awk '{ print $1, $2 + 1 }'
  }
  cuts="frames probe"
  script_cut >"$work/cut.probe"
  grep '^capture-segments: probe:' "$work/dry" | sed "s/^/  N=$n /" >&2
  if [ "${#cut_costs[@]}" -gt 0 ]; then
    script_cut "${cut_costs[@]}" >"$work/cut.record"
    cuts+=" record"
  fi
  for cut in $cuts; do
    awk -v S="$startup" -v J="$join" -v A="$sound" -v L="$link" -v T="$single" -v n="$n" -v cut="$cut" '
      FNR == NR { ms[$1] = $2; bytes[$1] = $3; next }
      {
        c = 0; b = 0
        for (f = $1; f < $2; f++) { c += ms[f]; b += bytes[f] }
        t = S + c / 1000
        if (t > longest) { longest = t; longest_bytes = b; span = $1 ":" $2 }
      }
      END {
        makespan = (longest > A ? longest : A) + J + longest_bytes / (L * 1e6)
        printf "%-3d %-6s %8.1fs %8.1fs %8.1fs %7.2f  %s\n", n, cut, longest, makespan, T / n, makespan / (T / n), span
      }' "$work/frames" "$work/cut.$cut"
  done
done
