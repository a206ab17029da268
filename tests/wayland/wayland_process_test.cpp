// The built helper on the Wayland session, driven over pipes as a parent
// application drives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/process/helper_process.h"
#include "tests/wayland/wayland_peers.h"

namespace tavu::test {
namespace {

class WaylandHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("WAYLAND_DISPLAY") == nullptr) GTEST_SKIP() << "no Wayland session";
  }
};

// Forced onto a compositor that is not there, or one that lacks clipboard
// access, the helper says so and stops instead of quietly falling back to
// another backend.
TEST_F(WaylandHelperTest, ForcedWaylandThatCannotStartFailsClearly) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string why;
  };
  const Case cases[] = {
      {{{"WAYLAND_DISPLAY", "no-such-socket"}}, "no Wayland compositor answers"},
      {{{"TAVU_TEST_WAYLAND_HIDDEN_GLOBALS", "ext_data_control_manager_v1,zwlr_data_control_manager_v1"}},
       "the compositor offers no clipboard access (data control)"},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"--stdio", "--self-test"}) {
      SCOPED_TRACE(c.why + " " + mode);
      std::map<std::string, std::string> env = c.env;
      env["TAVU_PLATFORM"] = "wayland";
      RunResult run = runHelper({mode},
                                R"({"v":1,"id":"p","op":"ping"})"
                                "\n",
                                env);
      EXPECT_EQ(run.status, 4);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "TavuSystemHelper: TAVU_PLATFORM=wayland, but the Wayland backend cannot start: " +
                             c.why + ".\n");
    }
  }
}

// Unforced, a Wayland session gets the Wayland backend: the self-test passes
// there and a paste's text reaches the session's clipboard.
TEST_F(WaylandHelperTest, WaylandSessionIsChosenByItself) {
  RunResult selfTest = runHelper({"--self-test"}, "", {{"TAVU_PLATFORM", ""}});
  EXPECT_EQ(selfTest.status, 0) << selfTest.err;
  EXPECT_EQ(selfTest.out, "SELF_TEST_OK\n");

  const std::string secret = makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_PLATFORM", ""}, {"TAVU_HELPER_SECRET", secret}});
  helper.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n");
  ASSERT_TRUE(helper.readLine());
  helper.write(R"({"v":1,"id":"p","op":"paste","text":"chosen \u00e9","preserveClipboard":false})"
               "\n");
  ASSERT_TRUE(helper.readLine());
  EXPECT_EQ(wlPaste("text/plain;charset=utf-8"), "chosen \xC3\xA9");
  helper.closeStdin();
  EXPECT_EQ(helper.wait(), 0);
}

// The compositor going away ends a running helper with status 3 and one line
// on stderr, a restore still pending included. Run by a test of its own
// (wayland_session_loss), as it ends the compositor the others share.
TEST(WaylandSessionLoss, CompositorExitEndsTheHelperWithStatus3) {
  if (std::getenv("WAYLAND_DISPLAY") == nullptr || std::getenv("SWAYSOCK") == nullptr) {
    GTEST_SKIP() << "no sway session";
  }
  const std::string secret = makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_PLATFORM", "wayland"}, {"TAVU_HELPER_SECRET", secret}});
  helper.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n");
  ASSERT_TRUE(helper.readLine());
  helper.write(R"({"v":1,"id":"p","op":"paste","text":"dictated","restoreDelayMs":5000})"
               "\n");
  ASSERT_TRUE(helper.readLine());
  // swaymsg may see the compositor go before it answers: its status says nothing.
  runProgram({"swaymsg", "exit"}, "", false);
  EXPECT_EQ(helper.wait(), 3);
  EXPECT_EQ(helper.readAllStderr(), "Wayland: lost the connection to the compositor\n");
}

}  // namespace
}  // namespace tavu::test
