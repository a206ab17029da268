#!/usr/bin/env bash
# Fault-injection soak: helper sessions on Xvfb stopped at random moments
# (signals, end of input, display loss) during pastes and restores, with and
# without a clipboard manager; the user's clipboard is checked after every
# run. Usage: scripts/fault-soak.sh [runs (300)] [seconds at most (600)] [seed]
# Opt-in: not part of the default test run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j 2 --target e2e_tests TavuSystemHelper
TAVU_FAULT_SOAK_RUNS="${1:-300}" TAVU_FAULT_SOAK_SECONDS="${2:-600}" TAVU_FAULT_SOAK_SEED="${3:-13}" \
  build/tests/e2e/e2e_tests --gtest_filter='FaultSoak.*'
