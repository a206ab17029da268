// The two text readers through the built helper (X11 backend, AT-SPI) against
// a real GTK 3 window, timed as the parent application sees them: from
// writing the request line to reading the response line. Run on a private
// desktop:
//   tests/atspi/run-under-session.sh build/tests/atspi/helper_atspi_bench
// Prints, per request, p50 and p99 in milliseconds against their targets, and
// how many answers were not the expected ones. Then the cursor context of
// documents from 1 KB to 4 MB against two direct AT-SPI clients in their own
// process (bench/atspi/atspi_text_client.cpp): one that reads the whole text,
// as a reader of the whole value must, and one that reads only the
// characters around the caret, the least any reader can do. Rounds of the
// three are interleaved, so the machine's load falls on all alike.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_line.h"
#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"
#include "tests/atspi/helper_client.h"
#include "tests/atspi/helper_test_text.h"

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

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// A document of `bytes` in lines of about 90 bytes, with emoji and accents.
std::string documentOf(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "line " + std::to_string(i) + " with an emoji 😀, an accent é and some words to fill it out\n";
  }
  return text;
}

struct ContextSize {
  const char* name;
  std::size_t bytes;
  int rounds;
};

// The helper's cursor context against the two direct clients, at one size,
// the caret in the middle. Returns how many answers were wrong.
int compareCursorContext(tavu::test::GtkWindowProcess& window, HelperClient& helper,
                         tavu::bench::ChildProcess& client, const ContextSize& size) {
  const std::string text = documentOf(size.bytes);
  if (!window.setText("view", text)) {
    std::fprintf(stderr, "the window did not take %s of text\n", size.name);
    return size.rounds;
  }
  const int caret = tavu::test::codePoints(text) / 2;
  window.caret("view", caret);
  const std::string expected = tavu::test::cursorWindow(text, caret, 800).text;
  const std::string loadBefore = tavu::bench::loadAverage();

  std::vector<double> ours, whole, window800;
  int wrong = 0;
  auto askClient = [&](const char* what, std::vector<double>& samples) {
    auto start = Clock::now();
    std::string line = what;
    line += '\n';
    client.send(line);
    bool answered = client.readLine(&line);
    samples.push_back(msSince(start));
    if (!answered || line == "error") ++wrong;
  };
  const std::array<std::function<void()>, 3> steps{
      [&] {
        auto start = Clock::now();
        auto response = helper.request("read-cursor-context");
        ours.push_back(msSince(start));
        if (!response || tavu::test::stringField(*response, "text") != expected) ++wrong;
      },
      [&] { askClient("whole", whole); },
      [&] { askClient("window", window800); },
  };
  // Two rounds to warm up, then each round in another order.
  for (int round = -2; round < size.rounds; ++round) {
    for (int step = 0; step < 3; ++step) steps[(step + round + 3) % 3]();
    if (round == -1) {
      ours.clear();
      whole.clear();
      window800.clear();
    }
  }
  const double helperMs = median(ours), wholeMs = median(whole), windowMs = median(window800);
  const std::string name = std::string("helper atspi read-cursor-context ") + size.name + " p50";
  // Against reading the whole text the target counts where the text is
  // long; at 1 KB the request's fixed costs (the focus, the password-field
  // probe, the pipe) are all there is, and the figure only shows them.
  tavu::bench::printFigure(name + " (vs a client reading the whole text)", helperMs, "ms",
                           size.bytes >= (1 << 20) ? tavu::bench::atMost(1.2 * wholeMs, "<= 1.2x baseline")
                                                   : tavu::bench::Target{},
                           wholeMs);
  // No target: what the helper may cost on top of the least reader is not set.
  tavu::bench::printFigure(name + " (vs a client reading 800 chars each side)", helperMs, "ms", {}, windowMs);
  std::printf("read-cursor-context %s: %d rounds, load %s at the start, %s at the end\n", size.name,
              size.rounds, loadBefore.c_str(), tavu::bench::loadAverage().c_str());
  return wrong;
}

}  // namespace

int main() {
  tavu::test::GtkWindowProcess window(tavu::test::GtkWindowProcess::Options{.scrolled = true});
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

  tavu::bench::ChildProcess client(TAVU_ATSPI_TEXT_CLIENT, {std::to_string(window.pid())});
  const ContextSize sizes[] = {{"1 KB", 1 << 10, 200}, {"1 MB", 1 << 20, 40}, {"4 MB", 4 << 20, 20}};
  int wrongContexts = 0, asked = 0;
  for (const ContextSize& size : sizes) {
    wrongContexts += compareCursorContext(window, helper, client, size);
    asked += 3 * size.rounds;
  }
  tavu::bench::printFigure("helper atspi read-cursor-context wrong answers, helper and clients",
                           wrongContexts, "of " + std::to_string(asked), tavu::bench::atMost(0, "none"));
  return 0;
}
