#!/usr/bin/env bash
# Whole-program test: the real program on its own Xvfb display, driven with
# xdotool as a user would. Its serial ports are pseudo-terminals in a device
# folder of its own (--device-dir), so it never reaches the machine's own
# serial ports; no root is needed.
#
#   run_program.sh PROGRAM [exit|send|file|sigterm]
#
# exit (the default): with COM1 and COM2 in its device folder, the main
#   window appears, and Ctrl+F4 (File > Exit) ends the program by itself
#   with exit status 0.
# send: with COM3 alone in its device folder, choose "Serial Port:", press
#   Ctrl+S and name an image in the file dialog: the whole image arrives on
#   COM3 byte for byte, even though the program gets SIGHUP (its terminal
#   closed) in the middle of the transfer, and Ctrl+F4 during the
#   programming wait ends the program with exit status 0.
# file: as send, but the image is named on the program's command line, so
#   Ctrl+S sends it without a file dialog; after the program has ended, its
#   flash history holds one row for the transfer with the image's SHA-256.
# sigterm: as file, but SIGTERM comes once the first bytes have arrived (a
#   pseudo-terminal takes the image in a second: perhaps in the programming
#   wait): the
#   program ends within E2E_EXIT_TIMEOUT with exit status 0, its history
#   holds the transfer as "stopped", and the port's lock file is gone.
#
# With E2E_SILENT_BUSES=1 both message buses take the program's connection
# and never answer (a stuck dbus-daemon): all of the above holds all the same.
#
# Needs Xvfb, xdotool and python3. Environment knobs (seconds):
# E2E_WINDOW_TIMEOUT (a window must appear, default 30), E2E_SEND_TIMEOUT
# (the image must arrive, default 60), E2E_EXIT_TIMEOUT (the program must
# end after Ctrl+F4, default 5), E2E_SCAN_WAIT (before Send, default 2).
set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 PROGRAM [exit|send|file|sigterm]" >&2; exit 2; }
program=$(realpath -m -- "$1")
scenario=${2:-exit}
case "$scenario" in exit | send | file) ;; sigterm) signalled=1 scenario=file ;; *) fail "unknown scenario: $scenario" ;; esac
caption='Quivex - Flash Firmware'
window_timeout=${E2E_WINDOW_TIMEOUT:-30}
send_timeout=${E2E_SEND_TIMEOUT:-60}
exit_timeout=${E2E_EXIT_TIMEOUT:-5}

[ -x "$program" ] || fail "program not found or not executable: $program"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || fail "$tool not found (Debian packages xvfb, xdotool, python3)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-e2e.XXXXXX") || fail "cannot make a temporary folder"
# The program's history and settings stay in the test's folder.
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
xvfb_pid=
ports_pid=
program_pid=
silent_bus_pid=

. "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/../../scripts/x-session.sh"

cleanup() {
  stop "$program_pid" group
  stop "$silent_bus_pid"
  stop "$ports_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "interrupted; cleaning up"' INT TERM HUP

show_logs() {
  local f
  for f in "$work/program.log" "$work/ports.log" "$work/xvfb.log"; do
    if [ -s "$f" ]; then
      echo "--- $(basename "$f") ---" >&2
      tail -n 40 "$f" >&2
    fi
  done
}

# The program is only ever started with a display once it has shown that it
# takes its device folder from the command line: it must name the option
# and the environment variable in --help, and refuse a folder that is not
# there, before it makes a window or looks at a port.
help=$(QT_QPA_PLATFORM=offscreen timeout 10 "$program" --help 2>&1) || fail "--help failed: $help"
for name in --device-dir FLASH_FIRMWARE_DEVICE_DIR; do
  grep -q -- "$name" <<<"$help" || fail "--help does not name $name: $help"
done
refusal=$(QT_QPA_PLATFORM=offscreen timeout 10 "$program" --device-dir "$work/none" 2>&1) &&
  fail "the program accepted a device folder that does not exist"
grep -qF "\"$work/none\"" <<<"$refusal" || fail "the refusal of a missing device folder does not name it: $refusal"

case "$scenario" in
  exit) start_ports com1 ttyS1 ;;
  send | file) start_ports com3 ;;
esac || { show_logs; fail "the pseudo-terminals for the device folder could not be made"; }
echo "device folder $work/dev: $(ls "$work/dev" | tr '\n' ' ')"

start_xvfb || { show_logs; fail "Xvfb did not start"; }
echo "Xvfb is on display $DISPLAY"

if [ -n "${E2E_SILENT_BUSES:-}" ]; then
  python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
held = []
while True:
    held.append(s.accept()[0])
' "$work/silent_bus" &
  silent_bus_pid=$!
  for _ in $(seq 50); do [ -S "$work/silent_bus" ] && break; sleep 0.1; done
  [ -S "$work/silent_bus" ] || fail "the silent bus did not start"
  BUS_ADDRESS_FOR_PROGRAM="unix:path=$work/silent_bus"
  echo "both buses take connections and never answer"
fi

image="$work/image.bin"
if [ "$scenario" = file ]; then
  head -c 262404 /dev/urandom >"$image" || fail "cannot write $image"
  start_program "$program" "$image"
else
  start_program "$program"
fi
echo "started $program (pid $program_pid)"

if ! wait_for_window "$caption" "$window_timeout"; then
  show_logs
  running "$program_pid" || fail "the program ended before its window \"$caption\" appeared"
  fail "no visible window named \"$caption\" appeared within ${window_timeout} s"
fi
main_window=$window
echo "found window $main_window"

# Bare Xvfb has no window manager, so nothing gives the window the focus;
# without it Qt does not treat the window as active and ignores its menu
# shortcuts. Keys sent straight to the window (xdotool key --window) are
# synthetic events that Qt does not act on, so focus it and type via XTEST.
focus() {
  timeout 10 xdotool windowfocus --sync "$1" || { show_logs; fail "could not give the focus to window $1"; }
}
focus "$main_window"

if [ "$scenario" != exit ]; then
  [ "$scenario" = send ] && { head -c 262404 /dev/urandom >"$image" || fail "cannot write $image"; }
  # The first port scan takes about a second.
  sleep "${E2E_SCAN_WAIT:-2}"
  # "Serial Port:" sits 51 to 68 pixels below the top of the client area,
  # which is the bottom 229 pixels of the window (the menu bar is above it).
  height=$(xdotool getwindowgeometry --shell "$main_window" | sed -n 's/^HEIGHT=//p')
  [ -n "$height" ] || fail "cannot read the size of window $main_window"
  xdotool mousemove --window "$main_window" 30 $((height - 229 + 59)) click 1 || fail "cannot click \"Serial Port:\""
  sleep 0.5
  # The path field is empty, so Send first asks for the file. While the
  # first port scan is still going no port is chosen yet, and Send says so
  # in a message box instead: close it and try again a moment later.
  for attempt in 1 2 3 4 5 6; do
    xdotool key --delay 50 ctrl+s || fail "xdotool could not send Ctrl+S"
    if [ "$scenario" = file ]; then
      # The file named on the command line is chosen: no dialog.
      sleep 1
      [ -s "$work/received/com3" ] && break
      wait_for_window "(Open|QVX - Flash Firmware)" 1 &&
        [ "$(xdotool getwindowname "$window")" = Open ] && fail "Send asked for a file although one was named"
      [ "$attempt" -lt 6 ] || fail "nothing arrived on COM3 after $attempt presses of Send"
      if wait_for_window "QVX - Flash Firmware" 1; then
        focus "$window"
        xdotool key Return
      fi
      focus "$main_window"
      continue
    fi
    wait_for_window "(Open|QVX - Flash Firmware)" 10 || { show_logs; fail "Ctrl+S opened neither the file dialog nor a message"; }
    [ "$(xdotool getwindowname "$window")" = Open ] && break
    [ "$attempt" -lt 6 ] || fail "Send still says \"Please select a COM Port first!\" after $attempt tries"
    echo "Send found no port chosen yet (the scan is not over); trying again"
    focus "$window"
    xdotool key Return
    sleep 1
    focus "$main_window"
  done
  if [ "$scenario" = send ]; then
    focus "$window"
    xdotool type --delay 5 "$image" && xdotool key Return || fail "cannot name the image in the file dialog"
    echo "named $image in the file dialog"
  fi

  received="$work/received/com3"
  # The terminal it was started from goes away mid-transfer: no reason to stop.
  for _ in $(seq $((send_timeout * 10))); do
    [ "$(stat -c %s "$received" 2>/dev/null || echo 0)" -gt 0 ] && break
    sleep 0.1
  done
  kill -HUP "$program_pid" 2>/dev/null && echo "sent SIGHUP to the program"
  if [ -n "${signalled:-}" ]; then
    device=$(readlink -f "$work/dev/com3")
    lock_file=$( ([ -d /var/lock ] && echo /var/lock) || echo /run/lock)/LCK..${device#/dev/}
    lock_file=${lock_file//pts\//pts_}
    kill -TERM "$program_pid" && echo "sent SIGTERM to the program"
    for _ in $(seq $((exit_timeout * 10))); do
      running "$program_pid" || break
      sleep 0.1
    done
    running "$program_pid" && { show_logs; fail "the program was still running ${exit_timeout} s after SIGTERM"; }
    wait "$program_pid"
    status=$?
    program_pid=
    [ $status -eq 0 ] || { show_logs; fail "the program ended after SIGTERM with exit status $status, expected 0"; }
    [ -e "$lock_file" ] && fail "the lock file $lock_file is still there after SIGTERM: $(cat "$lock_file")"
    python3 - "$XDG_STATE_HOME/flash-firmware/history.sqlite" "$image" <<'PY' || { show_logs; fail "the flash history is not as expected"; }
import sqlite3, sys
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
db.row_factory = sqlite3.Row
rows = [dict(r) for r in db.execute('SELECT * FROM flashes ORDER BY local_id')]
assert len(rows) == 1, rows
row = rows[0]
assert (row['program'], row['file'], row['port'], row['ending']) == ('window', sys.argv[2], 'COM3', 'stopped'), row
assert 0 < int(row['bytes']) <= 262404 and row['message'].startswith('The program ended during the'), row
print("history row:", row)
PY
    echo "PASS: SIGTERM stopped the transfer, recorded it and released the port"
    exit 0
  fi
  for _ in $(seq $((send_timeout * 10))); do
    [ "$(stat -c %s "$received" 2>/dev/null || echo 0)" -ge 262404 ] && break
    running "$program_pid" || break
    sleep 0.1
  done
  if ! cmp -s "$image" "$received"; then
    show_logs
    fail "COM3 received $(stat -c %s "$received" 2>/dev/null || echo 0) bytes that are not the image of 262404 bytes"
  fi
  echo "COM3 received the whole image"
  focus "$main_window"
fi

timeout 10 xdotool key --delay 50 ctrl+F4 || { show_logs; fail "xdotool could not send Ctrl+F4"; }
echo "sent Ctrl+F4"

for _ in $(seq $((exit_timeout * 10))); do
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
if [ "$scenario" = file ]; then
  # Ended during the programming wait: the whole image went out, and the
  # program ended the transfer.
  python3 - "$XDG_STATE_HOME/flash-firmware/history.sqlite" "$image" <<'PY' || { show_logs; fail "the flash history is not as expected"; }
import hashlib, sqlite3, sys
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
db.row_factory = sqlite3.Row
rows = [dict(r) for r in db.execute('SELECT * FROM flashes ORDER BY local_id')]
image = sys.argv[2]
want = hashlib.sha256(open(image, 'rb').read()).hexdigest()
assert len(rows) == 1, rows
row = rows[0]
assert (row['program'], row['file'], row['size'], row['sha256'], row['port'], row['ending'], row['bytes']) == \
    ('window', image, 262404, want, 'COM3', 'stopped', 262404), row
assert 'programming wait' in row['message'], row
print("history row:", row)
PY
  # Nothing of the main window is kept for the next run: not its place,
  # the port chosen, nor the folder of the file.
  settings="$XDG_CONFIG_HOME/flash-firmware/flash-firmware.conf"
  if [ -e "$settings" ] && grep -qE '^\[(window|port|files)\]' "$settings"; then
    fail "the settings keep the main window's choices for the next run: $(cat "$settings" 2>&1)"
  fi
fi
echo "PASS: the program ended by itself with exit status 0 after Ctrl+F4"
exit 0
