#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=x11
export GTEST_COLOR=no
cd "$build"
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/headless.sh" ctest --output-on-failure -j 2 "$@"
else
  exec ctest --output-on-failure -j 2 "$@"
fi
