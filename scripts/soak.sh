#!/usr/bin/env bash
# Builds the default preset and runs the soak: a million mixed requests
# through one helper, every answer checked and its memory watched. Prints the
# soak's figures (duration, rate, RSS after warm-up and at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j 2
TAVU_SOAK_TESTS=1 ctest --preset default -L '^soak$' -V
