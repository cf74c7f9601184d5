#!/usr/bin/env bash
# Builds the project in build/: the given targets, or everything.
#
#   scripts/build.sh [TARGET...]
#
# Checks the Debian packages first. The build is quiet: progress, warnings
# and errors only. A new build/ is configured for Ninja with the test suite
# included, so the program alone (./run.sh) and everything (./test.sh)
# share one build without configuring it twice.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
trap give_build_back EXIT

scripts/deps.sh

configure=(cmake -S . -B build --log-level=WARNING)
if [ ! -f build/CMakeCache.txt ]; then
  "${configure[@]}" -G Ninja >/dev/null
elif [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; then
  # A configure that stopped half-way: again, with the generator it chose.
  "${configure[@]}" >/dev/null
fi

targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
