#!/usr/bin/env bash
# Configures and builds everything into build/ (the demo's working folder is
# build/demo/), then packs the production data into build/demo/data.ztl.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# Packing compiles every shader and reads every asset, so it needs an OpenGL
# context: under Xvfb when there is no display.
if [ -x "$build/demo/pluvos" ] && [ "${PLUVOS_SKIP_PACK:-0}" != 1 ]; then
  "$root/scripts/pack.sh" "$build/demo"
fi
