#!/usr/bin/env bash
# Fails when a C++ file of ours differs from .clang-format, naming the files;
# `clang-format -i <file>` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  sed -n 's/^\([^ :]*\):[0-9]*:[0-9]*: error: .*/not formatted (clang-format -i): \1/p' <<<"$report" | sort -u >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format has them"
