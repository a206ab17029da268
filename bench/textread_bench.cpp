// Speed of the two text readers on megabyte texts, on the fake platform:
// the whole request, the platform's attribute copies included, against those
// copies alone (what any reader of the value pays, here the fake's copy of a
// megabyte string). The core's own work on top of them stays under 5 ms for
// the cursor context of a 1 MB value and for cutting a 1 MB selection to 2000
// characters. The cursor context on a real desktop, where the platform's
// part is the accessibility round trip, is measured against direct AT-SPI
// clients by bench/atspi/helper_atspi_bench.cpp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figure_line.h"
#include "tests/fake/fake_platform.h"
#include "textread/read_cursor_context.h"
#include "textread/read_selected_text.h"
#include "wire/helper_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavu::platform::AXError;
constexpr std::size_t kMegabyte = 1 << 20;
constexpr int kFocusedId = 1;

std::string fillTo(const std::vector<std::string>& pieces, std::size_t size) {
  std::string out;
  out.reserve(size + 64);
  for (std::size_t i = 0; out.size() < size; ++i) out += pieces[i % pieces.size()];
  return out;
}

// Many scripts and emoji: about half the bytes are non-ASCII.
const std::string& mixedText() {
  static const std::string text =
      fillTo({"Hello world, ", "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002",
              "\U0001F468\u200D\U0001F469\u200D\U0001F467 ", "\U0001F44D\U0001F3FD ",
              "e\u0301 \u00E9t\u00E9 ", "\u041F\u0440\u0438\u0432\u0435\u0442 ", "plain words again. "},
             kMegabyte);
  return text;
}

const std::string& asciiText() {
  static const std::string text = fillTo({"The quick brown fox jumps over the lazy dog. "}, kMegabyte);
  return text;
}

// The fake, timing its attribute copies: those stand for the platform's work
// (on a real desktop, the accessibility round trip and the copy of the value).
class TimedFake : public tavu::fake::FakePlatform {
 public:
  Clock::duration inPlatform{};
  tavu::platform::AXCopyResult copyAttributeValue(const tavu::platform::AXElement& element,
                                                  std::string_view attribute) override {
    const auto start = Clock::now();
    auto result = FakePlatform::copyAttributeValue(element, attribute);
    inPlatform += Clock::now() - start;
    return result;
  }

  void focus(const std::string& attribute, const std::string& text, std::int64_t caret) {
    elements[tavu::fake::kSystemWideId]["AXFocusedUIElement"] = {AXError::kSuccess,
                                                                 tavu::fake::FakeElementId{kFocusedId}};
    elements[kFocusedId] = {{"AXRole", {AXError::kSuccess, std::string("AXTextArea")}},
                            {attribute, {AXError::kSuccess, text}},
                            {"AXSelectedTextRange", {AXError::kSuccess, tavu::platform::AXRange{caret, 0}}}};
  }
};

// Runs `read` and records the whole time; the platform's share goes to the
// "platform_ms" counter, the mean per request.
template <typename Read>
void timeWithPlatform(benchmark::State& state, TimedFake& fake, Read read) {
  Clock::duration inPlatform{};
  for (auto _ : state) {
    fake.inPlatform = {};
    fake.calls.clear();
    const auto start = Clock::now();
    tavu::Response response = read();
    const auto total = Clock::now() - start;
    benchmark::DoNotOptimize(response);
    inPlatform += fake.inPlatform;
    state.SetIterationTime(std::chrono::duration<double>(total).count());
  }
  state.counters["platform_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(inPlatform).count() /
                         static_cast<double>(state.iterations()));
}

// A caret past the end is clamped: the whole value is measured, the worst case.
void BM_ReadCursorContext(benchmark::State& state, const std::string& text, std::int64_t caret) {
  TimedFake fake;
  fake.focus("AXValue", text, caret);
  timeWithPlatform(state, fake, [&] { return tavu::handleReadCursorContextRequest(fake, "b", 1); });
}
BENCHMARK_CAPTURE(BM_ReadCursorContext, mixed_1MB_caret_in_middle, mixedText(), 300'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCursorContext, mixed_1MB_caret_at_end, mixedText(), 1'000'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCursorContext, ascii_1MB_caret_at_end, asciiText(), 1'000'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadSelectedText(benchmark::State& state, const std::string& text) {
  TimedFake fake;
  tavu::HelperState helperState;
  fake.focus("AXSelectedText", text, 0);
  timeWithPlatform(state, fake,
                   [&] { return tavu::handleReadSelectedTextRequest(fake, helperState, "b", false, 1); });
}
BENCHMARK_CAPTURE(BM_ReadSelectedText, mixed_1MB, mixedText())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSelectedText, ascii_1MB, asciiText())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A selection that starts with a megabyte of white space is scanned whole by the blank test.
BENCHMARK_CAPTURE(BM_ReadSelectedText, blank_prefix_1MB, std::string(kMegabyte, ' ') + "x")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr double kTargetMs = 5.0;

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
      std::string name = run.benchmark_name();
      if (name.rfind("BM_", 0) == 0) name.erase(0, 3);
      if (auto manual = name.find("/manual_time"); manual != std::string::npos) name.erase(manual);
      double platformMs = 0;
      if (auto counter = run.counters.find("platform_ms"); counter != run.counters.end()) {
        platformMs = counter->second.value;
      }
      tavu::bench::printFigure(name + ", whole request (vs its platform calls)", run.GetAdjustedRealTime(),
                               "ms", tavu::bench::atMost(platformMs + kTargetMs, "<= baseline + 5 ms"),
                               platformMs);
    }
  }

 private:
  std::vector<Run> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printFigures();
  benchmark::Shutdown();
  return 0;
}
