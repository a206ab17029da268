#!/usr/bin/env bash
# Compiles the macOS backend here, where no Mac and no Apple SDK are: every
# .mm file under DIR (default platform/macos) as Objective-C++ with ARC,
# against tools/macos-check/apple_declarations.h standing in for the SDK's
# umbrella headers, and the project's real headers; then runs clang's static
# analyzer over the same files for Core Foundation references that are never
# released. Exits non-zero on the first warning or error.
#
# What this proves: the backend agrees with our transcription of Apple's
# documented API (selectors, argument types, call shapes, ownership). What it
# cannot: that the transcription matches the real SDK; only a Mac build can.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/platform/macos}"
clang="${CLANGXX:-clang++}"
declarations="$root/tools/macos-check/apple_declarations.h"

if ! command -v "$clang" >/dev/null; then
  echo "check-macos: $clang not found (install clang)" >&2
  exit 1
fi
mapfile -t sources < <(find "$dir" -name '*.mm' | sort)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "check-macos: no .mm files under $dir" >&2
  exit 1
fi

# The umbrella headers the backend includes, each standing for the one file
# of declarations.
shims="$(mktemp -d)"
trap 'rm -rf "$shims"' EXIT
for umbrella in AppKit/AppKit.h Foundation/Foundation.h ApplicationServices/ApplicationServices.h \
  CoreGraphics/CoreGraphics.h CoreFoundation/CoreFoundation.h Carbon/Carbon.h dispatch/dispatch.h; do
  mkdir -p "$shims/$(dirname "$umbrella")"
  printf '#include "%s"\n' "$declarations" >"$shims/$umbrella"
done

# The backend's directory comes first, so a copy of it checks as itself.
flags=(-x objective-c++ -std=c++20 -fobjc-arc -fblocks -fobjc-runtime=macosx-12.0
  -Wall -Wextra -Werror -isystem "$shims" -I "$dir/../.." -I "$root")

status=0
for source in "${sources[@]}"; do
  if ! "$clang" "${flags[@]}" -fsyntax-only "$source"; then
    status=1
    continue
  fi
  # The analyzer knows Create/Copy results are owned; a leak is an error.
  if ! "$clang" "${flags[@]}" --analyze -Xclang -analyzer-werror \
    -Xclang -analyzer-checker=osx.cocoa.RetainCount,osx.coreFoundation.CFRetainRelease \
    -o /dev/null "$source"; then
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  echo "check-macos: FAILED for $dir" >&2
else
  echo "check-macos: ${#sources[@]} Objective-C++ files compile and analyze cleanly against the transcribed declarations"
fi
exit "$status"
