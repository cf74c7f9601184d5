#!/usr/bin/env bash
# Takes the README picture of the main window.
#
#   scripts/screenshot.sh [PROGRAM [OUTPUT]]
#
# PROGRAM defaults to build/bin/flash-firmware and OUTPUT to
# docs/main-window.png, both under the source tree; this script builds
# nothing. The program runs on its own Xvfb display with a device folder of
# its own that holds COM1 and COM3 as pseudo-terminals, so its port scan
# never reaches the machine's own serial ports; no root is needed. Once the
# first port scan is over the main window alone is captured (bare Xvfb has
# no window manager, so there is no title bar), and the program is ended
# with Ctrl+F4.
#
# Needs: xvfb, xdotool, python3, imagemagick (import), util-linux (setsid).
# SCREENSHOT_DELAY (seconds, default 2) is how long to wait after the
# window appears; the scan takes about a second.
set -uo pipefail

fail() {
  echo "screenshot: $*" >&2
  exit 1
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath -m -- "${1:-$root/build/bin/flash-firmware}")
output=$(realpath -m -- "${2:-$root/docs/main-window.png}")
caption='Quivex - Flash Firmware'
delay=${SCREENSHOT_DELAY:-2}

[ -x "$program" ] || fail "program not found: $program (build it first, e.g. scripts/build.sh flash-firmware)"
for tool in setsid Xvfb xdotool python3 import; do
  command -v "$tool" >/dev/null || fail "$tool not found (Debian packages: util-linux xvfb xdotool python3 imagemagick)"
done
mkdir -p "$(dirname "$output")" || fail "cannot make the folder for $output"

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-screenshot.XXXXXX") || fail "cannot make a temporary folder"
xvfb_pid=
ports_pid=
program_pid=

. "$root/scripts/x-session.sh"

cleanup() {
  stop "$program_pid" group
  stop "$ports_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM HUP

start_ports com1 com3 || { cat "$work/ports.log" >&2; fail "the pseudo-terminals could not be made"; }
start_xvfb || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
start_program "$program"

wait_for_window "$caption" 30 || { cat "$work/program.log" >&2; fail "the window \"$caption\" did not appear"; }

# Give it the focus, as on a desktop (nothing else does without a window
# manager), then let the first port scan finish before taking the picture.
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus window $window"
sleep "$delay"
running "$program_pid" || { cat "$work/program.log" >&2; fail "the program ended before the picture was taken"; }

# No time stamps in the file, so an unchanged window gives an unchanged file.
import -window "$window" -strip "png:$work/shot.png" || fail "import could not capture window $window"
xdotool key --delay 50 ctrl+F4

for _ in $(seq 50); do
  running "$program_pid" || break
  sleep 0.1
done
running "$program_pid" && fail "the program did not end after Ctrl+F4"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program ended with exit status $status"

cp "$work/shot.png" "$output" || fail "cannot write $output"
echo "wrote $output ($(identify -format '%wx%h' "$output" 2>/dev/null) pixels)"
