// Speed of the text functions on megabyte inputs, printed against their
// targets: grapheme truncation at least 100 MB/s, a UTF-16 window of a 1 MB
// value in under 5 ms; the NFC check and conversion against the
// normalisation library's own conversion, in interleaved rounds.
#include <benchmark/benchmark.h>
#include <time.h>
#include <utf8proc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bench/figure_line.h"
#include "unicode/graphemes.h"
#include "unicode/normalize.h"
#include "unicode/utf16_window.h"
#include "unicode/utf8.h"

namespace {

using namespace tavu::unicode;

constexpr std::size_t kMegabyte = 1 << 20;

std::string fillTo(const std::vector<std::string>& pieces, std::size_t size) {
  std::string out;
  out.reserve(size + 64);
  for (std::size_t i = 0; out.size() < size; ++i) out += pieces[i % pieces.size()];
  return out;
}

// Dictation-like prose: mostly ASCII words with some accents and punctuation.
const std::string& asciiHeavyText() {
  static const std::string text =
      fillTo({"The quick brown fox jumps over the lazy dog. ", "Caf\u00E9 na\u00EFve r\u00E9sum\u00E9, ",
              "and then\r\nanother line with numbers 12345 and symbols (#, *, @). "},
             kMegabyte);
  return text;
}

// Many scripts and emoji: about half the bytes are non-ASCII.
const std::string& mixedText() {
  static const std::string text = fillTo(
      {"Hello world, ", "\u0D15\u0D4A\u0D1A\u0D4D\u0D1A\u0D3F ", "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467 ", "\U0001F44D\U0001F3FD ", "\U0001F1EB\U0001F1EE ",
       "\uD55C\uAD6D\uC5B4 ", "e\u0301 \u00E9t\u00E9 ", "\u0928\u092E\u0938\u094D\u0924\u0947 ",
       "\u041F\u0440\u0438\u0432\u0435\u0442 ", "plain words again. "},
      kMegabyte);
  return text;
}

void BM_TruncateGraphemes(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // A limit beyond the text makes the walk cover every byte.
    benchmark::DoNotOptimize(graphemePrefixLength(text, std::numeric_limits<std::size_t>::max()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_TruncateGraphemes, mixed_1MB, mixedText());
BENCHMARK_CAPTURE(BM_TruncateGraphemes, ascii_heavy_1MB, asciiHeavyText());

// The cursor at the end is the worst case: the whole value is scanned.
void BM_Utf16CursorWindow(benchmark::State& state, const std::string& text) {
  const auto length = static_cast<std::int64_t>(utf16Length(text));
  for (auto _ : state) benchmark::DoNotOptimize(utf16CursorWindow(text, length, 800));
}
BENCHMARK_CAPTURE(BM_Utf16CursorWindow, mixed_1MB_cursor_at_end, mixedText())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf16CursorWindow, ascii_heavy_1MB_cursor_at_end, asciiHeavyText())
    ->Unit(benchmark::kMillisecond);

void BM_SanitizeUtf8(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeUtf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_SanitizeUtf8, valid_mixed_1MB, mixedText());
BENCHMARK_CAPTURE(BM_SanitizeUtf8, valid_ascii_heavy_1MB, asciiHeavyText());
BENCHMARK_CAPTURE(BM_SanitizeUtf8, invalid_every_kilobyte_1MB, [] {
  std::string text = mixedText();
  for (std::size_t i = 0; i < text.size(); i += 1024) text[i] = '\xFF';
  return text;
}());

struct Target {
  const char* prefix;  // benchmark name prefix
  const char* measure;
  double target;
  bool atLeast;  // true: the figure must reach the target; false: stay under it
};

const Target kTargets[] = {
    {"BM_TruncateGraphemes", "MB/s", 100.0, true},
    {"BM_Utf16CursorWindow", "ms", 5.0, false},
    {"BM_SanitizeUtf8", "MB/s", 0.0, true},
};

// Prints the usual table, then one figure line per benchmark.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) runs_.push_back(run);
    }
  }

  void printFigures() const {
    for (const Run& run : runs_) {
      const std::string name = run.benchmark_name();
      for (const Target& t : kTargets) {
        if (name.rfind(t.prefix, 0) == 0) printFigure(name.substr(3), t, measured(run, t));  // without "BM_"
      }
    }
  }

 private:
  static double measured(const Run& run, const Target& t) {
    if (std::string(t.measure) == "ms") return run.GetAdjustedRealTime();  // reported in ms
    const auto it = run.counters.find("bytes_per_second");
    return it == run.counters.end() ? 0.0 : it->second.value / 1e6;
  }

  static void printFigure(const std::string& name, const Target& t, double value) {
    tavu::bench::Target target;
    if (t.target > 0.0) {
      char text[32];
      std::snprintf(text, sizeof text, "%s %.0f %s", t.atLeast ? ">=" : "<", t.target, t.measure);
      target = t.atLeast ? tavu::bench::atLeast(t.target, text) : tavu::bench::atMost(t.target, text);
    }
    tavu::bench::printFigure(name, value, t.measure, target);
  }

  std::vector<Run> runs_;
};

// The library's own conversion to `form`: the baseline of every NFC figure.
std::string libraryMap(const std::string& text, utf8proc_option_t form) {
  utf8proc_uint8_t* mapped = nullptr;
  auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                             static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                             static_cast<utf8proc_option_t>(UTF8PROC_STABLE | form));
  std::string out(reinterpret_cast<char*>(mapped), length < 0 ? 0 : static_cast<std::size_t>(length));
  std::free(mapped);
  return out;
}

std::string libraryNFC(const std::string& text) { return libraryMap(text, UTF8PROC_COMPOSE); }
std::string libraryNFD(const std::string& text) { return libraryMap(text, UTF8PROC_DECOMPOSE); }

// MB/s of `ours` and of `baseline` on `bytes` bytes, per second of this
// thread's CPU time: the median of rounds taken in turn. Wall time would
// count the time other work on the machine held the core (on a loaded
// 2-core machine, most of it); CPU time counts the work alone.
std::pair<double, double> interleavedRates(std::size_t bytes, const std::function<void()>& ours,
                                           const std::function<void()>& baseline, bool quick) {
  auto cpuSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  };
  auto seconds = [&](const std::function<void()>& work) {
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
  };
  std::vector<double> mine, theirs;
  for (int round = 0; round < (quick ? 5 : 21); ++round) {
    mine.push_back(seconds(ours));
    theirs.push_back(seconds(baseline));
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  return {bytes / median(mine) / 1e6, bytes / median(theirs) / 1e6};
}

void printNfcFigures(bool quick) {
  using tavu::bench::atLeast;
  using tavu::bench::printFigure;
  const std::string nfcMixed = libraryNFC(mixedText());
  const std::string nfdMixed = libraryNFD(mixedText());
  const std::string nfcAsciiHeavy = libraryNFC(asciiHeavyText());
  volatile bool sink = false;
  auto [check, checkBase] = interleavedRates(
      nfcMixed.size(), [&] { sink = isNFC(nfcMixed); }, [&] { sink = libraryNFC(nfcMixed) == nfcMixed; },
      quick);
  printFigure("isNFC, mixed 1 MB already in NFC, per CPU second (vs library NFC + compare)", check, "MB/s",
              atLeast(1000, ">= 1000 MB/s"), checkBase);
  // Every check validates the text first: no check can be faster than that.
  auto [validation, checkAgain] = interleavedRates(
      nfcMixed.size(), [&] { sink = isValidUtf8(nfcMixed); }, [&] { sink = isNFC(nfcMixed); }, quick);
  (void)checkAgain;
  printFigure("isValidUtf8 alone, mixed 1 MB, per CPU second (no baseline: the floor under isNFC)",
              validation, "MB/s");
  auto [asciiCheck, asciiBase] = interleavedRates(
      nfcAsciiHeavy.size(), [&] { sink = isNFC(nfcAsciiHeavy); },
      [&] { sink = libraryNFC(nfcAsciiHeavy) == nfcAsciiHeavy; }, quick);
  printFigure("isNFC, prose 1 MB already in NFC, per CPU second (vs library NFC + compare)", asciiCheck,
              "MB/s", atLeast(1000, ">= 1000 MB/s"), asciiBase);
  auto [decomposed, decomposedBase] = interleavedRates(
      nfdMixed.size(), [&] { sink = toNFC(nfdMixed).size() > 0; },
      [&] { sink = libraryNFC(nfdMixed).size() > 0; }, quick);
  printFigure("toNFC, mixed 1 MB decomposed, per CPU second (vs library NFC)", decomposed, "MB/s",
              atLeast(150, ">= 150 MB/s"), decomposedBase);
  auto [composed, composedBase] = interleavedRates(
      nfcMixed.size(), [&] { sink = toNFC(nfcMixed).size() > 0; },
      [&] { sink = libraryNFC(nfcMixed).size() > 0; }, quick);
  printFigure("toNFC, mixed 1 MB already in NFC, per CPU second (vs library NFC)", composed, "MB/s",
              atLeast(150, ">= 150 MB/s"), composedBase);
  (void)sink;
}

}  // namespace

int main(int argc, char** argv) {
  // A shorter Google Benchmark run (bench/run --quick) means fewer NFC rounds.
  bool quick = false;
  for (int i = 1; i < argc; ++i) quick = quick || std::string(argv[i]).rfind("--benchmark_min_time", 0) == 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printFigures();
  printNfcFigures(quick);
  benchmark::Shutdown();
  return 0;
}
