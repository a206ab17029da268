// The two text readers through the built helper (X11 backend, AT-SPI) against
// a real GTK 3 window, timed as the parent application sees them: from
// writing the request line to reading the response line. Run on a private
// desktop:
//   tests/atspi/run-under-session.sh build/tests/atspi/helper_atspi_bench
// Prints, per request, p50 and p99 in milliseconds against their targets, and
// how many answers were not the expected ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figure_line.h"
#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"
#include "tests/atspi/helper_client.h"

namespace {

using tavu::test::HelperClient;
using tavu::test::JsonObject;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 500;
constexpr int kWarmUp = 50;
constexpr double kTargetP50Ms = 5;
constexpr double kTargetP99Ms = 20;

struct Run {
  std::vector<double> samples;
  int wrong = 0;
};

template <typename Check>
Run measure(HelperClient& helper, std::string_view op, Check&& check) {
  Run run;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    auto start = Clock::now();
    auto response = helper.request(op);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (i < kWarmUp) continue;
    run.samples.push_back(ms);
    if (!response || !check(*response)) ++run.wrong;
  }
  return run;
}

// Returns how many answers were wrong.
int report(const std::string& name, Run run) {
  std::sort(run.samples.begin(), run.samples.end());
  double p50 = run.samples[run.samples.size() / 2];
  double p99 = run.samples[std::min(run.samples.size() - 1, run.samples.size() * 99 / 100)];
  tavu::bench::printFigure("helper atspi " + name + " p50", p50, "ms",
                           tavu::bench::atMost(kTargetP50Ms, "< 5 ms"));
  tavu::bench::printFigure("helper atspi " + name + " p99", p99, "ms",
                           tavu::bench::atMost(kTargetP99Ms, "< 20 ms"));
  std::printf("%s: max %.2f ms, wrong %d of %zu\n", name.c_str(), run.samples.back(), run.wrong,
              run.samples.size());
  return run.wrong;
}

// Lines of text with an emoji each; about 45 bytes a line.
std::string linesOfText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " with an emoji 😀 and some words\n";
  return text;
}

}  // namespace

int main() {
  tavu::test::GtkWindowProcess window;
  HelperClient helper;
  if (!window.ready() || !helper.ready()) {
    std::fprintf(stderr, "the GTK window or the helper did not start\n");
    return 1;
  }
  const std::string text = linesOfText(50);
  window.setText("view", text);
  window.select("view", 300, 340);
  auto selectionRead = [](const JsonObject& r) {
    return tavu::test::stringField(r, "source") == "ax" && tavu::test::stringField(r, "text").size() >= 40;
  };
  auto answeredOk = [](const JsonObject& r) { return tavu::test::boolField(r, "ok") == true; };
  // The helper connects to the accessibility bus on the first request that needs it.
  auto firstStart = Clock::now();
  auto first = helper.request("read-selected-text");
  double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
  if (!tavu::test::eventually([&] {
        auto response = helper.request("read-selected-text");
        return response && selectionRead(*response);
      })) {
    std::fprintf(stderr, "the helper does not see the window's selection: %s\n", helper.lastLine().c_str());
    return 1;
  }

  std::printf("helper requests against a GTK 3 text view, %d rounds each after %d to warm up\n", kRounds,
              kWarmUp);
  tavu::bench::printFigure(std::string("helper atspi first read-selected-text (") +
                               (first && selectionRead(*first) ? "the selection" : "not the selection") + ")",
                           firstMs, "ms");
  int wrong = report("ping (the pipe round trip alone)", measure(helper, "ping", answeredOk));
  wrong +=
      report("read-selected-text (40 chars selected)", measure(helper, "read-selected-text", selectionRead));
  wrong += report("read-cursor-context (2.4 KB text)", measure(helper, "read-cursor-context", answeredOk));
  window.setText("view", linesOfText(1000));
  window.caret("view", 20000);
  wrong += report("read-cursor-context (45 KB text)", measure(helper, "read-cursor-context", answeredOk));
  tavu::bench::printFigure("helper atspi wrong answers, all requests", wrong,
                           "of " + std::to_string(4 * kRounds), tavu::bench::atMost(0, "none"));
  return 0;
}
