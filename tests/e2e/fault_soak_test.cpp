// Fault-injection soak: hundreds of helper sessions on Xvfb, each stopped at a
// random moment during a paste or its pending restore, by SIGTERM, SIGINT,
// SIGHUP, the end of input or the X server going away, with a clipboard
// manager running or not. After every run the user's clipboard must hold
// what the user last copied (with a manager), never the dictated text, and
// the exit status must say how the run ended. Opt-in and bounded in time:
// runs only with TAVU_FAULT_SOAK_RUNS=N (scripts/fault-soak.sh), stops after
// TAVU_FAULT_SOAK_SECONDS (default 600), and prints its figures.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/helper_session_fixture.h"

namespace tavu::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Stop { kTerm, kInt, kHup, kEndOfInput, kDisplayLoss };
constexpr const char* kStopNames[] = {"SIGTERM", "SIGINT", "SIGHUP", "end of input", "display loss"};

struct SoakRun {
  Stop stop;
  bool manager;
  int restoreDelayMs;
  int stopAfterMs;  // after the paste was sent, before its answer possibly
  bool waitForAnswer;
};

long environmentNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtol(value, nullptr, 10) : fallback;
}

class FaultSoak : public HelperEndToEndTest {
 protected:
  // One run; an empty string when the user's clipboard is as it must be.
  std::string runOnce(const SoakRun& run) {
    std::unique_ptr<MiniClipboardManager> manager;
    if (run.manager) {
      manager = std::make_unique<MiniClipboardManager>(display());
      if (!manager->ok()) return "the clipboard manager did not start";
    }
    if (!copyText(kUserText)) return "xclip did not take the clipboard";
    auto helper = startServer();
    const std::string paste = R"({"v":1,"id":"p","op":"paste","text":")" + kDictated +
                              R"(","restoreDelayMs":)" + std::to_string(run.restoreDelayMs) + "}\n";
    helper->write(paste);
    if (run.waitForAnswer && !helper->readLine(kGenerousWait)) return "no answer to the paste";
    std::this_thread::sleep_for(std::chrono::milliseconds(run.stopAfterMs));
    switch (run.stop) {
      case Stop::kTerm:
        ::kill(helper->pid(), SIGTERM);
        break;
      case Stop::kInt:
        ::kill(helper->pid(), SIGINT);
        break;
      case Stop::kHup:
        ::kill(helper->pid(), SIGHUP);
        break;
      case Stop::kEndOfInput:
        helper->closeStdin();
        break;
      case Stop::kDisplayLoss:
        killDisplay();
        break;
    }
    std::optional<int> status = helper->wait(kGenerousWait);
    std::string err = helper->readAllStderr(1s);
    if (run.stop == Stop::kDisplayLoss) {
      if (status != 3) return "status " + (status ? std::to_string(*status) : "none") + " after display loss";
      if (err != "X11: lost the connection to the display\n") return "stderr: " + err;
      return "";
    }
    if (status != 0) return "status " + (status ? std::to_string(*status) : "none (hung)");
    if (!err.empty()) return "stderr: " + err;
    ByteString now = read("UTF8_STRING");
    if (now == kDictated) return "the dictated text stayed on the clipboard";
    if (run.manager && now != kUserText) return "the clipboard holds \"" + now + "\"";
    if (!run.manager && !now.empty() && now != kUserText) return "the clipboard holds \"" + now + "\"";
    return "";
  }
};

TEST_F(FaultSoak, EveryInterruptionLeavesTheUsersClipboard) {
  const long runs = environmentNumber("TAVU_FAULT_SOAK_RUNS", 0);
  if (runs <= 0) GTEST_SKIP() << "set TAVU_FAULT_SOAK_RUNS (scripts/fault-soak.sh)";
  const auto limit = Clock::now() + std::chrono::seconds(environmentNumber("TAVU_FAULT_SOAK_SECONDS", 600));
  std::mt19937 random(static_cast<unsigned>(environmentNumber("TAVU_FAULT_SOAK_SEED", 13)));
  std::map<std::string, int> done;
  int failures = 0;
  long run = 0;
  const auto start = Clock::now();
  for (; run < runs && Clock::now() < limit; ++run) {
    SoakRun r{static_cast<Stop>(random() % 5), random() % 2 == 0, static_cast<int>(random() % 4) * 200,
              static_cast<int>(random() % 900), random() % 3 != 0};
    if (!xvfb_) {
      xvfb_ = std::make_unique<XvfbServer>();
      ASSERT_TRUE(xvfb_->ok());
      display_ = xvfb_->display();
    }
    std::string problem = runOnce(r);
    std::string name = std::string(kStopNames[static_cast<int>(r.stop)]) + (r.manager ? " +manager" : "");
    ++done[name];
    if (!problem.empty()) {
      ++failures;
      ADD_FAILURE() << "run " << run << " (" << name << ", restore " << r.restoreDelayMs << " ms, stop after "
                    << r.stopAfterMs << " ms" << (r.waitForAnswer ? "" : ", answer not awaited")
                    << "): " << problem;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("fault soak: %ld runs in %.0f s, %d failed\n", run, seconds, failures);
  for (const auto& [name, count] : done) std::printf("  %-22s %d\n", name.c_str(), count);
}

}  // namespace
}  // namespace tavu::test
