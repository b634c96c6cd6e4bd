#!/usr/bin/env bash
# Developer aid: starts a program under a virtual X display and saves a screenshot.
#   scripts/screenshot.sh OUT.png SECONDS PROGRAM [ARGS...]
set -euo pipefail
out=$1; wait_s=$2; shift 2
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  "$@" & pid=$!
  sleep '"$wait_s"'
  import -window root "'"$out"'"
  kill $pid 2>/dev/null || true' _ "$@"
