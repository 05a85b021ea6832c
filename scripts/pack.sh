#!/usr/bin/env bash
# Packs the demo folder's loose data into data.ztl (pluvos --pack-only).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="${1:-$root/build/demo}"
cd "$demo"
if ! "./pluvos" --help 2>/dev/null | grep -q -- '--pack-only'; then
  exit 0  # this build cannot pack yet
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -z "${DISPLAY:-}" ]; then
  "$root/scripts/headless.sh" ./pluvos --pack-only --batch --windowed --resolution 640x360 --aa none >pack.log
else
  ./pluvos --pack-only --batch --windowed --resolution 640x360 --aa none >pack.log
fi
tail -n 5 pack.log
