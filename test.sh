#!/usr/bin/env bash
# Builds the program and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# The whole-program test runs the program under Xvfb and drives it with xdotool.
scripts/deps.sh xvfb xdotool util-linux dpkg desktop-file-utils \
  pkg-config libftdi1-2 libftdi1-dev umockdev libumockdev-dev
scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
