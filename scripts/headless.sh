#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb, 1280x1024, 24-bit).
#
# The display number is picked at random among free ones rather than with
# xvfb-run -a, which always starts looking at :99: two runs starting at the
# same moment could then share a server and fail each other's connections.
set -euo pipefail
for _ in $(seq 1 20); do
  n=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$n-lock" ] && continue
  exec xvfb-run -n "$n" -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
done
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
