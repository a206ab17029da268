#!/usr/bin/env bash
# Runs the test suite under the sanitizers:
#   address  every test under AddressSanitizer + UndefinedBehaviorSanitizer
#            (the clang build that also holds the fuzz targets, build-fuzz/)
#   thread   the tests where threads meet, under ThreadSanitizer (build-tsan/):
#            the dispatch queues, the reader and main threads of the built
#            helper, the delayed restore on the timer thread racing pastes and
#            reads, the tap and selection threads on X11. The tests on the fake
#            platform run on one thread and stay with the address run.
# With no argument, both. Expects the packages of scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_address() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs"
  ctest --test-dir build-fuzz --output-on-failure --timeout 600 -j"$jobs"
}

run_thread() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j"$jobs" --target TavuSystemHelper unit_tests process_tests e2e_tests
  # The AT-SPI tests are left out: GLib and libatspi are not instrumented, so
  # their own locking would show as races.
  local threaded='^(DispatchQueues|RequestWindow|KeyTapSessionWatcher|StdioServer|EdgeInput|KeyTapProcess'
  threaded+='|TextReadProcess|HeadlessPaste|X11Input|X11Selection|X11DisplayLoss|HelperEndToEnd|ClipboardEndToEnd'
  threaded+='|KeyTapEndToEnd)'
  ctest --preset tsan -L 'unit|process|e2e' -R "$threaded" -E '^atspi' -j"$jobs"
}

case "${1:-all}" in
  address) run_address ;;
  thread) run_thread ;;
  all) run_address && run_thread ;;
  *) echo "usage: $0 [address|thread|all]" >&2; exit 2 ;;
esac
