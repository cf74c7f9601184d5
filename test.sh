#!/usr/bin/env bash
# Builds everything and runs every test.
#
#   ./test.sh [CTEST OPTION...]    e.g. ./test.sh -R e2e
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib.sh
trap give_build_back EXIT

scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
