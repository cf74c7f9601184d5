#!/usr/bin/env bash
# Configures and builds the project into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev fonts-liberation
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
