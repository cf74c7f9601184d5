#!/usr/bin/env bash
# Takes the README picture of the main window.
#
#   scripts/screenshot.sh [PROGRAM [OUTPUT]]
#
# PROGRAM defaults to build/bin/flash-firmware and OUTPUT to
# docs/main-window.png, both under the source tree; this script builds
# nothing.  The program runs on its own Xvfb display, inside private-dev
# (../shared/tools/private-dev next to the source tree, or $PRIVATE_DEV) so
# that its port scan cannot open the machine's own serial ports; that needs
# root.  Once the first port scan is over the main window alone is captured
# (bare Xvfb has no window manager, so there is no title bar), and the
# program is ended with Ctrl+F4.
#
# Needs: xvfb, xdotool, imagemagick (import), util-linux (unshare, setsid).
# SCREENSHOT_DELAY (seconds, default 2) is how long to wait after the
# window appears; the scan takes about a second.
set -uo pipefail

fail() {
  echo "screenshot: $*" >&2
  exit 1
}

if [ "${1:-}" != --inside ]; then
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  program=$(realpath -m -- "${1:-$root/build/bin/flash-firmware}")
  output=$(realpath -m -- "${2:-$root/docs/main-window.png}")
  private_dev=${PRIVATE_DEV:-$root/../shared/tools/private-dev}
  [ -x "$program" ] || fail "program not found: $program (build it first, e.g. scripts/build.sh)"
  [ -x "$private_dev" ] || fail "private-dev not found: $private_dev (set PRIVATE_DEV)"
  [ "$(id -u)" -eq 0 ] || fail "must run as root: the program may only run inside private-dev, which needs root"
  for tool in unshare setsid Xvfb xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool not found (Debian packages: util-linux xvfb xdotool imagemagick)"
  done
  mkdir -p "$(dirname "$output")" || fail "cannot make the folder for $output"
  "$private_dev" -- "$(realpath -- "${BASH_SOURCE[0]}")" --inside "$program" "$output"
  status=$?
  [ "$status" -eq 0 ] || fail "no picture taken (exit status $status; private-dev needs root and unshare)"
  exit 0
fi

# ---- From here on we are inside private-dev. ----
program=$2
output=$3
caption='Quivex - Flash Firmware'
delay=${SCREENSHOT_DELAY:-2}

work=$(mktemp -d "${TMPDIR:-/tmp}/flash-screenshot.XXXXXX") || fail "cannot make a temporary directory"
xvfb_pid=
program_pid=

. "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/x-session.sh"

cleanup() {
  stop "$program_pid" group
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM HUP

start_xvfb || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }

start_program "$program"

window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1)
[ -n "$window" ] || { cat "$work/program.log" >&2; fail "the window \"$caption\" did not appear"; }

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
