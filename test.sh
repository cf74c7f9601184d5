#!/usr/bin/env bash
# Builds everything and runs every test.
#
#   ./test.sh [CTEST OPTION...]    e.g. ./test.sh -R e2e
#
# ctest prints a line as each test ends; the longest ones end last, so while
# they run a line every 30 seconds says which are still running.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib.sh
trap give_build_back EXIT

# Every 30 seconds while this script's ctest runs: the time so far and the
# tests it is running (its child processes, by program or script name).
# It ends with the script.
heartbeat() {
  local script=$1 start=$SECONDS ctest running elapsed
  # The sleep holds no output open: a reader waiting for the end of it
  # does not wait for the last sleep.
  while sleep 30 </dev/null >/dev/null 2>&1; do
    kill -0 "$script" 2>/dev/null || return 0
    ctest=$(pgrep -P "$script" -x ctest | head -n 1) || continue
    running=$(ps -o args= --ppid "$ctest" 2>/dev/null |
      awk '{ n = $1; if (n ~ /(python3?|bash|sh)$/ && NF > 1) n = $2; sub(".*/", "", n); print n }' |
      sort | paste -sd ' ' -) || true
    elapsed=$((SECONDS - start))
    echo "test.sh: $((elapsed / 60)) min $((elapsed % 60)) s; still running: ${running:-(between tests)}"
  done
}

scripts/build.sh
cd build
heartbeat $$ &
heartbeat_pid=$!
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
kill "$heartbeat_pid" 2>/dev/null || true
exit "$status"
