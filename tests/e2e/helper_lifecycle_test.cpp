// How the helper process starts and ends on a real X server: without its
// standard descriptors, on a signal, and when the display goes away. In every
// case the user's clipboard is what the user last copied.
#include <signal.h>

#include <cstring>
#include <string>
#include <thread>

#include "tests/e2e/helper_session_fixture.h"

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

using HelperLifecycleTest = HelperEndToEndTest;

TEST_F(HelperLifecycleTest, StartedWithoutStandardOutputItStillGivesTheClipboardBack) {
  MiniClipboardManager manager(display());
  ASSERT_TRUE(manager.ok());
  ASSERT_TRUE(copyText(kUserText));
  auto helper = startServer({1});
  helper->write(R"({"v":1,"id":"p","op":"paste","text":")" + kDictated +
                R"(","restoreDelayMs":100})"
                "\n");
  helper->closeStdin();

  EXPECT_EQ(helper->wait(kGenerousWait), 0);
  EXPECT_EQ(helper->readAllStderr(1s), "");
  EXPECT_TRUE(manager.saved());
  EXPECT_EQ(read("UTF8_STRING"), kUserText);
}

// A session or a parent stops the helper with a signal: it ends as on
// shutdown, the pending restore run and the clipboard handed to the manager.
TEST_F(HelperLifecycleTest, TerminationSignalsEndTheSessionLikeShutdown) {
  struct Case {
    int signal;
    bool restorePending;
  };
  const Case cases[] = {{SIGTERM, true}, {SIGTERM, false}, {SIGINT, true}, {SIGHUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.restorePending ? ", restore pending" : ", restored"));
    MiniClipboardManager manager(display());
    ASSERT_TRUE(manager.ok());
    ASSERT_TRUE(copyText(kUserText));
    auto helper = startServer();
    EXPECT_EQ(paste(*helper, kDictated, R"(,"restoreDelayMs":400)")["ok"], JsonValue(true));
    if (!c.restorePending) {
      ASSERT_TRUE(within(kGenerousWait, [&] { return hasText(kUserText); }));
    }

    ASSERT_EQ(::kill(helper->pid(), c.signal), 0);
    EXPECT_EQ(helper->wait(kGenerousWait), 0);
    EXPECT_EQ(helper->readAllStderr(1s), "");
    EXPECT_TRUE(manager.saved());
    EXPECT_EQ(read("UTF8_STRING"), kUserText);
  }
}

constexpr const char* kDisplayLost = "X11: lost the connection to the display\n";

// An idle helper notices at once that the X server went away.
TEST_F(HelperLifecycleTest, IdleServerEndsWithStatus3WhenTheDisplayGoesAway) {
  auto helper = startServer();
  EXPECT_EQ(request(*helper, R"({"v":1,"id":"f","op":"frontmost"})")["ok"], JsonValue(true));
  killDisplay();
  EXPECT_EQ(helper->wait(kGenerousWait), 3);
  EXPECT_EQ(helper->readAllStderr(1s), kDisplayLost);
}

// Requests in flight when the server goes away: every run ends with status 3
// (never a crash), and every line that was handled got its whole answer.
TEST_F(HelperLifecycleTest, DisplayLossWhileRequestsFlowEndsWithStatus3EveryTime) {
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 0) {
      xvfb_ = std::make_unique<XvfbServer>();
      ASSERT_TRUE(xvfb_->ok());
      display_ = xvfb_->display();
    }
    auto helper = startServer();
    std::string burst;
    for (int i = 0; i < 200; ++i) {
      burst += i % 2 == 0 ? R"({"v":1,"id":"r","op":"frontmost"})"
                            "\n"
                          : R"({"v":1,"id":"r","op":"ping"})"
                            "\n";
    }
    helper->write(burst);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * run));
    killDisplay();
    EXPECT_EQ(helper->wait(kGenerousWait), 3);
    EXPECT_EQ(helper->readAllStderr(1s), kDisplayLost);
    for (std::string line = helper->readAllStdout(1s); !line.empty();) {
      std::size_t end = line.find('\n');
      ASSERT_NE(end, std::string::npos) << "a cut answer: " << line;
      EXPECT_EQ(parsed(line.substr(0, end))["id"], JsonValue(std::string("r")));
      line.erase(0, end + 1);
    }
  }
}

// Input closed while a restore is pending, then the display goes: the status
// still tells of the loss.
TEST_F(HelperLifecycleTest, DisplayLossAfterTheEndOfInputStillGivesStatus3) {
  auto helper = startServer();
  EXPECT_EQ(paste(*helper, kDictated, R"(,"restoreDelayMs":5000)")["ok"], JsonValue(true));
  helper->closeStdin();
  std::this_thread::sleep_for(200ms);
  killDisplay();
  EXPECT_EQ(helper->wait(kGenerousWait), 3);
  EXPECT_EQ(helper->readAllStderr(1s), kDisplayLost);
}

}  // namespace
}  // namespace tavu::test
