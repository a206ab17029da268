#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
# The macOS backend cannot be built here; it is compiled against the
# transcribed Apple declarations instead.
scripts/check-macos.sh
