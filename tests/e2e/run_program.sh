#!/usr/bin/env bash
# Whole-program test: start the real program on its own Xvfb display, find
# its main window by caption, press Ctrl+F4 (File > Exit) and check that the
# program ends by itself with exit status 0.
#
#   run_program.sh PROGRAM PRIVATE_DEV
#
# PROGRAM is the built flash-firmware; PRIVATE_DEV is the tool that runs a
# command with a /dev that holds no real serial port.  The program scans
# COM1..COM9 as soon as it starts, so it is only ever run inside PRIVATE_DEV.
# That tool needs root and unshare; without them the test fails.
#
# Environment knobs (seconds): E2E_WINDOW_TIMEOUT (window must appear,
# default 30), E2E_EXIT_TIMEOUT (program must end after Ctrl+F4, default 5).
set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${1:-}" != --inside ]; then
  [ $# -eq 2 ] || { echo "usage: $0 PROGRAM PRIVATE_DEV" >&2; exit 2; }
  program=$(realpath -m -- "$1")
  private_dev=$(realpath -m -- "$2")
  [ -x "$program" ] || fail "program not found or not executable: $program"
  [ -x "$private_dev" ] || fail "private-dev tool not found or not executable: $private_dev"
  [ "$(id -u)" -eq 0 ] ||
    fail "this test must run as root: the program may only run inside private-dev, which needs root (uid is $(id -u))"
  command -v unshare >/dev/null || fail "unshare not found (Debian package util-linux); private-dev needs it"
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "$tool not found (Debian packages xvfb, xdotool)"
  done
  self=$(realpath -- "${BASH_SOURCE[0]}")
  # The inner run leaves this file behind as soon as it starts, which tells a
  # failing test apart from private-dev failing to set things up.
  started=$(mktemp "${TMPDIR:-/tmp}/flash-e2e-started.XXXXXX") || fail "cannot make a temporary file"
  rm -f "$started"
  # private-dev execs its way down to the inner run, so $! is that run: pass
  # a TERM on to it and let it clean up.
  "$private_dev" -- "$self" --inside "$program" "$started" &
  inner=$!
  trap 'kill -TERM "$inner" 2>/dev/null' INT TERM HUP
  while :; do
    wait "$inner"
    rc=$?
    kill -0 "$inner" 2>/dev/null || break
  done
  if [ -e "$started" ]; then
    rm -f "$started"
  elif [ "$rc" -ne 0 ]; then
    fail "private-dev could not run the test (exit status $rc); it needs root and unshare (util-linux)"
  fi
  exit "$rc"
fi

# ---- From here on we are inside private-dev. ----
program=$2
: >"$3"
caption='Quivex - Flash Firmware'
window_timeout=${E2E_WINDOW_TIMEOUT:-30}
exit_timeout=${E2E_EXIT_TIMEOUT:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-e2e.XXXXXX") || fail "cannot make a temporary directory"
xvfb_pid=
program_pid=
search_pid=

. "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/../../scripts/x-session.sh"

cleanup() {
  stop "$search_pid"
  stop "$program_pid" group
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "interrupted; cleaning up"' INT TERM HUP

show_logs() {
  local f
  for f in "$work/program.log" "$work/xvfb.log"; do
    if [ -s "$f" ]; then
      echo "--- $(basename "$f") ---" >&2
      tail -n 40 "$f" >&2
    fi
  done
}

start_xvfb || { show_logs; fail "Xvfb did not start"; }
echo "Xvfb is on display $DISPLAY"

start_program "$program"
echo "started $program (pid $program_pid)"

# Wait for the main window; give up early if the program dies first.
timeout "$window_timeout" xdotool search --sync --onlyvisible --name "^${caption}\$" >"$work/windows" 2>/dev/null &
search_pid=$!
while running "$search_pid"; do
  running "$program_pid" || break
  sleep 0.1
done
if running "$search_pid"; then
  wait "$program_pid"
  status=$?
  program_pid=
  show_logs
  fail "the program ended (exit status $status) before its window \"$caption\" appeared"
fi
wait "$search_pid"
search_status=$?
search_pid=
window=$(head -n 1 "$work/windows")
if [ $search_status -ne 0 ] || [ -z "$window" ]; then
  show_logs
  fail "no visible window named \"$caption\" appeared within ${window_timeout} s"
fi
echo "found window $window"

# Bare Xvfb has no window manager, so nothing gives the window the focus;
# without it Qt does not treat the window as active and ignores its menu
# shortcuts.  Keys sent straight to the window (xdotool key --window) are
# synthetic events that Qt does not act on, so focus it and type via XTEST.
timeout 10 xdotool windowfocus --sync "$window" || {
  show_logs
  fail "could not give the focus to window $window"
}
timeout 10 xdotool key --delay 50 ctrl+F4 || { show_logs; fail "xdotool could not send Ctrl+F4"; }
echo "sent Ctrl+F4"

ticks=$((exit_timeout * 10))
for _ in $(seq "$ticks"); do
  running "$program_pid" || break
  sleep 0.1
done
if running "$program_pid"; then
  show_logs
  fail "the program was still running ${exit_timeout} s after Ctrl+F4"
fi
wait "$program_pid"
status=$?
program_pid=
if [ $status -ne 0 ]; then
  show_logs
  fail "the program ended after Ctrl+F4 with exit status $status, expected 0"
fi
echo "PASS: the program ended by itself with exit status 0 after Ctrl+F4"
exit 0
