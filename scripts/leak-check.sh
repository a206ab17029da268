#!/usr/bin/env bash
# Runs representative sessions of the built helper under valgrind's memcheck:
# the process tests of the request server, its operations and bad input, and
# the soak with fewer requests. Fails on any test failure, memory error or
# definite leak in any helper run.
#
#   scripts/leak-check.sh [soak requests, default 20000]
set -euo pipefail
cd "$(dirname "$0")/.."
requests=${1:-20000}
valgrind=$(command -v valgrind) || { echo "leak-check: valgrind is not installed" >&2; exit 2; }

cmake --preset default >/dev/null
cmake --build --preset default -j 2

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# One log per helper run, so nothing of valgrind's reaches the helper's
# stderr, which the tests check.
export TAVU_HELPER_LAUNCHER="$valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
--log-file=$logs/helper.%p.log"

status=0
# The 100 MB line measures the helper's own memory, which under valgrind is
# not the helper's alone; everything else runs.
build/tests/process_tests --gtest_filter='-EdgeInput.HundredMegabyteLine' || status=1
TAVU_SOAK_TESTS=1 TAVU_SOAK_REQUESTS=$requests build/tests/soak_tests || status=1

runs=$(find "$logs" -name 'helper.*.log' | wc -l)
bad=$(grep -L 'ERROR SUMMARY: 0 errors' "$logs"/helper.*.log || true)
leaked=$(grep -l 'definitely lost: [1-9]' "$logs"/helper.*.log || true)
echo "leak-check: $runs helper runs under valgrind"
grep -h 'definitely lost:\|indirectly lost:\|possibly lost:\|ERROR SUMMARY:' "$logs"/helper.*.log | sed 's/^==[0-9]*== *//' |
  sort | uniq -c
for log in $(printf '%s\n' $bad $leaked | sort -u); do
  echo "---- $log" && cat "$log"
  status=1
done
exit $status
