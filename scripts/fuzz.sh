#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang, ASan + UBSan) and runs
# each for the given number of seconds (default 30), one after the other on one
# core, on a fresh copy of its seed corpus under build-fuzz/, so the seeds in
# the repository never grow. Prints one line per target; exits non-zero when a
# build fails or any target finds a crash, a leak, a timeout or a failed
# property (the input is kept under build-fuzz/fuzz-findings/<target>/).
set -euo pipefail

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cd "$root"

targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done

mkdir -p "$build"
if ! { cmake --preset fuzz && cmake --build "$build" -j2 --target "${targets[@]}"; } >"$build/fuzz-build.log" 2>&1; then
  tail -n 30 "$build/fuzz-build.log" >&2
  echo "fuzz build failed (log: $build/fuzz-build.log)" >&2
  exit 1
fi

status=0
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  work=$build/fuzz-work/$target
  findings=$build/fuzz-findings/$target
  rm -rf "$work" "$findings"
  mkdir -p "$work/corpus" "$findings"
  if [ -d "fuzz/corpus/$name" ]; then cp -R "fuzz/corpus/$name/." "$work/corpus/"; fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -jobs=1 -workers=1
           -artifact_prefix="$findings/" -print_final_stats=1)
  if [ -f "fuzz/$name.dict" ]; then options+=(-dict="$root/fuzz/$name.dict"); fi

  # With -jobs the fuzzer runs as a child that logs to fuzz-0.log here.
  start=$SECONDS
  if (cd "$work" && "$build/fuzz/$target" "${options[@]}" corpus >runner.log 2>&1); then result=ok; else result=FOUND; fi
  elapsed=$((SECONDS - start))
  log=$work/fuzz-0.log
  [ -f "$log" ] || log=$work/runner.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -aE '^#[0-9]+.*cov: ' "$log" | tail -n 1 | sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/\1/')
  if [ "$result" = ok ] && ls "$findings"/* >/dev/null 2>&1; then result=FOUND; fi
  if [ "$result" = ok ]; then
    echo "$target: ok, ${elapsed} s, ${runs:-?} runs, ${coverage:-no coverage line}"
  else
    status=1
    echo "$target: FOUND after ${elapsed} s: $(ls "$findings" 2>/dev/null | head -n 1) (log: $log)"
  fi
done
exit $status
