#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources of our libraries, not the
# tests, with the compile commands of a configured build (default: build/).
# Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || cmake --preset default >/dev/null
mapfile -t files < <(git ls-files 'unicode/*.cpp' 'platform/*.cpp' 'wire/*.cpp' 'probes/*.cpp' 'paste/*.cpp' \
  'textread/*.cpp' 'keytap/*.cpp' 'server/*.cpp' 'entry/*.cpp')
# Only files the build compiles (a backend may be left out on this machine).
mapfile -t files < <(for file in "${files[@]}"; do
  grep -q "\"file\": \"[^\"]*/$file\"" "$build/compile_commands.json" && echo "$PWD/$file"
done)
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${files[@]}" >"$build/tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/tidy.log" | sort -u >&2
  exit 1
}
echo "tidy: ${#files[@]} files, no findings"
