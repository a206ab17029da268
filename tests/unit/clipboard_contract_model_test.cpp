// Random sessions of pastes, selected-text reads, the user's own copies, the
// passing of time and the end of the session, played through the request
// server on the fake platform and checked step by step against the reference
// model of the clipboard contract. A failure is shrunk to the fewest steps
// that still fail and printed with the seed that replays it.
//
// TAVU_MODEL_SEED picks the first sequence's seed (sequence i uses seed + i),
// TAVU_MODEL_RUNS how many sequences to play (3000 by default, 500 in a
// sanitized build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/unit/clipboard_model_run.h"

namespace tavu::test::model {
namespace {

constexpr std::uint64_t kDefaultSeed = 20240611;
#ifndef TAVU_MODEL_DEFAULT_RUNS
#define TAVU_MODEL_DEFAULT_RUNS 3000
#endif
constexpr std::uint64_t kDefaultRuns = TAVU_MODEL_DEFAULT_RUNS;

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  std::uint64_t parsed = std::strtoull(value, &end, 10);
  if (*end != '\0') {
    ADD_FAILURE() << name << " is not a decimal number: " << value;
    return fallback;
  }
  return parsed;
}

// Delta debugging by steps: drop runs of steps, halving their length, for as
// long as the sequence still fails.
Sequence shrink(Sequence failing) {
  std::size_t chunk = std::max<std::size_t>(failing.steps.size() / 2, 1);
  while (!failing.steps.empty()) {
    bool dropped = false;
    for (std::size_t start = 0; start < failing.steps.size();) {
      Sequence candidate = failing;
      auto first = candidate.steps.begin() + static_cast<std::ptrdiff_t>(start);
      candidate.steps.erase(
          first, first + static_cast<std::ptrdiff_t>(std::min(chunk, candidate.steps.size() - start)));
      if (runAgainstModel(candidate)) {
        failing = std::move(candidate);
        dropped = true;
      } else {
        start += chunk;
      }
    }
    if (!dropped) {
      if (chunk == 1) break;
      chunk /= 2;
    }
  }
  if (failing.ending == Ending::kShutdown) {
    Sequence candidate = failing;
    candidate.ending = Ending::kEndOfInput;
    if (runAgainstModel(candidate)) failing = std::move(candidate);
  }
  return failing;
}

TEST(ClipboardContractModel, RandomSessionsMatchTheContract) {
  const std::uint64_t seed = fromEnvironment("TAVU_MODEL_SEED", kDefaultSeed);
  const std::uint64_t runs = fromEnvironment("TAVU_MODEL_RUNS", kDefaultRuns);
  const auto start = std::chrono::steady_clock::now();
  std::size_t steps = 0;
  for (std::uint64_t i = 0; i < runs; ++i) {
    const Sequence sequence = generateSequence(seed + i);
    steps += sequence.steps.size();
    if (!runAgainstModel(sequence)) continue;
    const Sequence shrunk = shrink(sequence);
    FAIL() << "sequence seed " << seed + i << " (replay alone: TAVU_MODEL_SEED=" << seed + i
           << " TAVU_MODEL_RUNS=1), " << sequence.steps.size() << " steps, shrunk to " << shrunk.steps.size()
           << ":\n"
           << describe(shrunk) << "  " << runAgainstModel(shrunk).value_or("(the shrunk sequence passes)")
           << "\n";
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("[ model    ] %llu sequences, %zu steps, seeds %llu.., %lld ms\n",
              static_cast<unsigned long long>(runs), steps, static_cast<unsigned long long>(seed),
              static_cast<long long>(elapsed.count()));
}

}  // namespace
}  // namespace tavu::test::model
