#!/usr/bin/env bash
# The full sync figures: scripts/sync-measure.sh RUNS times (default 3) for
# each driver (pulse, alsa through ALSA's pulse plugin, dummy), then per
# driver and stretch (the run, after Right, after Page Down, after pause and
# resume) the median of the runs' median offsets and the worst offset of all
# runs. Offsets are in milliseconds, positive when the picture is late.
#
# usage: scripts/sync-bench.sh [--runs N] [--drivers "pulse alsa dummy"]
#                              [other sync-measure.sh options]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=3
drivers="pulse alsa dummy"
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?}"; shift 2 ;;
    --drivers) drivers="${2:?}"; shift 2 ;;
    *) pass+=("$1"); shift ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "sync-bench: --runs takes a positive number" >&2; exit 2; }

results="$(mktemp /tmp/pluvos-sync-bench.XXXXXX)"
trap 'rm -f "$results"' EXIT
for driver in $drivers; do
  case "$driver" in pulse|alsa|dummy) ;; *) echo "sync-bench: unknown driver $driver" >&2; exit 2 ;; esac
  for i in $(seq 1 "$runs"); do
    echo "== $driver, run $i" >&2
    if ! out="$(nice -n 15 "$root/scripts/sync-measure.sh" --driver "$driver" "${pass[@]}")"; then
      echo "sync-bench: the $driver run $i failed" >&2
      exit 1
    fi
    echo "$out" >&2
    # "NAME clicks N median M ms worst W ms ..." -> "driver|NAME|N|M|W"
    echo "$out" | sed -n 's/^\(.*[^ ]\) *clicks \([0-9]*\) median \([-+0-9.]*\) ms worst \([-+0-9.]*\) ms.*/\1|\2|\3|\4/p' |
      sed "s/^/$driver|/" >>"$results"
  done
done

printf '\n%-6s %-15s %7s %13s %11s\n' driver stretch clicks "median (ms)" "worst (ms)"
awk -F'|' '
  { key = $1 "|" $2; if (!(key in seen)) { order[++n] = key; seen[key] = 1 }
    clicks[key] += $3; meds[key] = meds[key] " " $4
    if (!(key in worst) || ($5 < 0 ? -$5 : $5) > (worst[key] < 0 ? -worst[key] : worst[key])) worst[key] = $5 }
  END {
    for (i = 1; i <= n; i++) {
      key = order[i]; split(key, parts, "|")
      m = split(substr(meds[key], 2), v, " ")
      for (a = 1; a <= m; a++) for (b = a + 1; b <= m; b++) if (v[b] + 0 < v[a] + 0) { t = v[a]; v[a] = v[b]; v[b] = t }
      med = (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
      printf "%-6s %-15s %7d %+13.1f %+11.1f\n", parts[1], parts[2], clicks[key], med, worst[key]
    }
  }' "$results"
