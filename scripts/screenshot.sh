#!/usr/bin/env bash
# Takes the README pictures of the main window and the flash history.
#
#   scripts/screenshot.sh [PROGRAM [OUTPUT [HISTORY_OUTPUT]]]
#
# PROGRAM defaults to build/bin/flash-firmware, OUTPUT to
# docs/main-window.png and HISTORY_OUTPUT to docs/history-window.png, all
# under the source tree; this script builds nothing. The program runs on its
# own Xvfb display with a device folder of its own that holds COM1 and COM3
# as pseudo-terminals, so its port scan never reaches the machine's own
# serial ports; no root is needed. Its settings and flash history are
# folders of the run (XDG_CONFIG_HOME, XDG_STATE_HOME), so the window has
# the size it is created with, and the history holds a few sample rows.
# COM3 is held by another program, so the first scan has a message
# for the operator and the status bar shows its sign. Once the scan is over
# the main window alone is captured (bare Xvfb has no window manager, so
# there is no title bar); then File > Flash History... is opened and
# captured, and the program is ended with Ctrl+F4.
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
history_output=$(realpath -m -- "${3:-$root/docs/history-window.png}")
caption='Quivex - Flash Firmware'
delay=${SCREENSHOT_DELAY:-2}

[ -x "$program" ] || fail "program not found: $program (build it first, e.g. scripts/build.sh flash-firmware)"
for tool in setsid Xvfb xdotool python3 import; do
  command -v "$tool" >/dev/null || fail "$tool not found (Debian packages: util-linux xvfb xdotool python3 imagemagick)"
done
mkdir -p "$(dirname "$output")" "$(dirname "$history_output")" || fail "cannot make the folders for the pictures"

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-screenshot.XXXXXX") || fail "cannot make a temporary folder"
xvfb_pid=
ports_pid=
program_pid=
holder_pid=

. "$root/scripts/x-session.sh"

cleanup() {
  stop "$program_pid" group
  stop "$holder_pid"
  stop "$ports_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM HUP

start_ports com1 com3 || { cat "$work/ports.log" >&2; fail "the pseudo-terminals could not be made"; }
start_xvfb || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }

# Another program holds COM3 (an flock on it), as a terminal program left
# open would.
python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)' "$work/dev/com3" "$work/held" &
holder_pid=$!
for _ in $(seq 100); do
  [ -e "$work/held" ] && break
  sleep 0.1
done
[ -e "$work/held" ] || fail "COM3 could not be held for the picture"

# A few rows of a workshop's history, in the file's own format (CR LF).
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
mkdir -p -m 700 "$XDG_STATE_HOME/flash-firmware"
sum=5f1c0a8e9b7d4c3a2f1e0d9c8b7a69584736251403f2e1d0c9b8a7968574a3b2
sed 's/$/\r/' >"$XDG_STATE_HOME/flash-firmware/history.csv" <<CSV
started,program,file,size,sha256,port,device,ending,bytes,seconds,message
2026-12-14T09:12:05+01:00,window,/home/ops/Downloads/QVX-1.07.bin,262404,$sum,USB,serial number A1B2C3D4,finished,262404,34,
2026-12-14T09:48:40+01:00,window,/home/ops/Downloads/QVX-1.07.bin,262404,$sum,COM5,"/dev/ttyUSB0, serial number FT5XK2Q1",failed,81200,42,The transfer stopped after 81200 of 262404 bytes.
2026-12-14T09:52:13+01:00,window,/home/ops/Downloads/QVX-1.07.bin,262404,$sum,COM5,"/dev/ttyUSB0, serial number FT5XK2Q1",finished,262404,171,
CSV
chmod 600 "$XDG_STATE_HOME/flash-firmware/history.csv"

start_program "$program"

wait_for_window "$caption" 30 || { cat "$work/program.log" >&2; fail "the window \"$caption\" did not appear"; }

# Give it the focus, as on a desktop (nothing else does without a window
# manager), then let the first port scan finish before taking the picture.
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus window $window"
sleep "$delay"
running "$program_pid" || { cat "$work/program.log" >&2; fail "the program ended before the picture was taken"; }

# No time stamps in the file, so an unchanged window gives an unchanged file.
import -window "$window" -strip "png:$work/shot.png" || fail "import could not capture window $window"

# File > Flash History...: the third item of the File menu, opened with a
# click on "File" (no item is current then) and chosen with the keyboard.
main_window=$window
xdotool mousemove --window "$main_window" 15 8 click 1 || fail "cannot open the File menu"
sleep 0.5
xdotool key --delay 100 Down Down Down Return
wait_for_window 'Flash History' 10 || { cat "$work/program.log" >&2; fail "the flash history did not open"; }
sleep 1
import -window "$window" -strip "png:$work/history.png" || fail "import could not capture window $window"
xdotool key --delay 50 Escape
timeout 10 xdotool windowfocus --sync "$main_window" || fail "could not focus window $main_window"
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

for picture in "shot.png:$output" "history.png:$history_output"; do
  cp "$work/${picture%%:*}" "${picture#*:}" || fail "cannot write ${picture#*:}"
  echo "wrote ${picture#*:} ($(identify -format '%wx%h' "${picture#*:}" 2>/dev/null) pixels)"
done
