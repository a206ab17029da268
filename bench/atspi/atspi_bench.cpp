// Costs of the accessibility reads against a real GTK 3 window over AT-SPI.
// Run on a private desktop:
//   tests/atspi/run-under-session.sh build/tests/atspi/atspi_bench
// Prints, per operation, p50 and p99 in milliseconds, the p99 against the
// target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/figure_line.h"
#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"

namespace {

using tavu::test::AtspiAccessibility;
using tavu::test::AXElementRef;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 400;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const std::string& name, double targetMs, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  double p50 = samples[samples.size() / 2];
  double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  char target[32];
  std::snprintf(target, sizeof target, "< %.0f ms", targetMs);
  tavu::bench::printFigure("atspi " + name + " p50", p50, "ms");
  tavu::bench::printFigure("atspi " + name + " p99", p99, "ms", tavu::bench::atMost(targetMs, target));
}

std::vector<double> measure(int rounds, const std::function<void()>& operation) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    operation();
    samples.push_back(millisecondsSince(start));
  }
  return samples;
}

}  // namespace

int main() {
  auto openStart = Clock::now();
  auto ax = AtspiAccessibility::open();
  double openMs = millisecondsSince(openStart);
  if (!ax) {
    std::fprintf(stderr, "no accessibility bus\n");
    return 1;
  }
  tavu::test::GtkWindowProcess window;
  if (!window.ready() ||
      !tavu::test::eventually([&] { return tavu::test::focusedRole(*ax) == "AXTextArea"; })) {
    std::fprintf(stderr, "the GTK window did not appear\n");
    return 1;
  }
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + " with an emoji 😀 and some words\n";
  window.setText("view", text);
  window.select("view", 300, 340);

  AXElementRef systemWide = ax->createSystemWideElement();
  auto focused = [&] { return ax->copyAttributeValue(*systemWide, "AXFocusedUIElement"); };
  AXElementRef view = tavu::test::focusedElement(*ax);
  measure(50, [&] { focused(); });  // warm up

  tavu::bench::printFigure("atspi open, the window has just started the bus", openMs, "ms");
  report("focused element", 5, measure(kRounds, [&] { focused(); }));
  report("role + subrole", 5, measure(kRounds, [&] {
           ax->copyAttributeValue(*view, "AXRole");
           ax->copyAttributeValue(*view, "AXSubrole");
         }));
  report("selected text", 5, measure(kRounds, [&] { ax->copyAttributeValue(*view, "AXSelectedText"); }));
  report("value + selected range (2.4 KB)", 5, measure(kRounds, [&] {
           ax->copyAttributeValue(*view, "AXValue");
           ax->copyAttributeValue(*view, "AXSelectedTextRange");
         }));
  report("selected-text read, whole path", 10, measure(kRounds, [&] {
           auto element = focused();
           auto* found = std::get_if<AXElementRef>(&element.value);
           if (found == nullptr) return;
           ax->copyAttributeValue(**found, "AXRole");
           ax->copyAttributeValue(**found, "AXSubrole");
           ax->copyAttributeValue(**found, "AXSelectedText");
         }));
  // Focus moves inside the window; the answer comes right after the window
  // applied the move, and must name the new element.
  struct Move {
    const char* widget;
    const char* role;
  };
  const Move moves[] = {{"entry", "AXTextField"}, {"view", "AXTextArea"}, {"password", "AXSecureTextField"}};
  std::vector<double> afterMove;
  int right = 0;
  for (int i = 0; i < 150; ++i) {
    const Move& move = moves[i % 3];
    window.focus(move.widget);
    auto start = Clock::now();
    auto element = focused();
    afterMove.push_back(millisecondsSince(start));
    auto* found = std::get_if<AXElementRef>(&element.value);
    if (found != nullptr && tavu::test::stringAttribute(*ax, **found, "AXRole") == move.role) ++right;
  }
  report("focused element just after a move", 10, afterMove);
  tavu::bench::printFigure("atspi right element just after a move", right,
                           "of " + std::to_string(afterMove.size()),
                           tavu::bench::atLeast(static_cast<double>(afterMove.size()), "all"));
  window.stop();
  std::vector<double> stopped = measure(5, [&] { ax->copyAttributeValue(*view, "AXValue"); });
  window.resume();
  // A stopped application must not stall the reader for more than a second.
  tavu::bench::printFigure("atspi stopped application, first call", stopped[0], "ms",
                           tavu::bench::atMost(1000, "< 1000 ms"));
  tavu::bench::printFigure("atspi stopped application, later calls (max)",
                           *std::max_element(stopped.begin() + 1, stopped.end()), "ms",
                           tavu::bench::atMost(1000, "< 1000 ms"));
  auto seen = ax->diagnostics();
  std::printf("focus answers: %lld from events, %lld by search, %lld window scans\n",
              static_cast<long long>(seen.focusFromListener), static_cast<long long>(seen.focusFromSearch),
              static_cast<long long>(seen.activeWindowScans));
  return 0;
}
