#!/usr/bin/env bash
# Builds the program (and nothing else) and starts it.
#
#   ./run.sh [--device-dir DIR] ...    (the program's options; see --help)
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Flash Firmware is a window program and needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set); without one, try it on a virtual display: xvfb-run -a ./run.sh" >&2
  exit 1
fi

scripts/build.sh flash-firmware
exec build/bin/flash-firmware "$@"
