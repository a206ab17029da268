#!/usr/bin/env bash
# Installs what is needed, builds, and drives the helper the way a parent
# application does, printing the exchanged lines.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${TAVU_SKIP_INSTALL:-}" = 1 ] || scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target TavuSystemHelper >/dev/null
exec /usr/bin/python3 tools/demo.py "$@"
