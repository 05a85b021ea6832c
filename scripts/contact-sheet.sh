#!/usr/bin/env bash
# Makes a contact sheet of the production: one --shot every STEP beats from
# FROM to TO (inclusive when it falls on a step), each labelled with its
# beat, joined into one picture with ImageMagick's montage.
#
#   scripts/contact-sheet.sh [--from B] [--to B] [--step B] [--out FILE]
#                            [--size WxH] [--loose] [-- extra demo options]
#
# Defaults: the whole timeline (0 to 288) every 4 beats, 320x180 shots,
# written to <build>/sheets/production.png. All shots come from one run of
# the demo (it loads once), under Xvfb when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

from=0
to=288
step=4
size=320x180
out="$build/sheets/production.png"
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --from) from="$2"; shift 2 ;;
    --to) to="$2"; shift 2 ;;
    --step) step="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --loose) extra+=(--loose); shift ;;
    --) shift; extra+=("$@"); break ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "contact-sheet.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT

# One shot per beat of the sheet; names sort in beat order.
shots=()
labels=()
i=0
for beat in $(awk -v a="$from" -v b="$to" -v s="$step" \
    'BEGIN { for (x = a; x <= b + 1e-9; x += s) printf "%g\n", x }'); do
  name="$(printf '%s/%05d.png' "$frames" "$i")"
  shots+=(--shot "$beat=$name")
  labels+=("$beat")
  i=$((i + 1))
done
if [ "$i" -eq 0 ]; then
  echo "contact-sheet.sh: no beats between $from and $to" >&2
  exit 2
fi

run=()
if [ -z "${DISPLAY:-}" ]; then run=("$root/scripts/headless.sh"); fi
(cd "$build/demo" && SDL_AUDIODRIVER=dummy "${run[@]}" ./pluvos --windowed \
  --resolution "$size" --aa none "${extra[@]}" "${shots[@]}" >/dev/null)

# montage takes each picture's label from the option before it.
args=()
for ((k = 0; k < i; k++)); do
  args+=(-label "beat ${labels[k]}" "$(printf '%s/%05d.png' "$frames" "$k")")
done
mkdir -p "$(dirname "$out")"
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
montage "${args[@]}" -font "$font" -tile 8x -geometry +2+2 -background '#202020' -fill white \
  -pointsize 11 "$out"
echo "contact sheet: $out ($i shots, beats $from to $to every $step)"
