#!/usr/bin/env bash
# Installs what is missing, builds, makes the production data and runs the demo
# from its working folder. Extra arguments go to the demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLUVOS_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

cd "$build/demo"
exec ./pluvos "$@"
