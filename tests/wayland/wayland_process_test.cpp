// The built helper on the Wayland session, driven over pipes as a parent
// application drives it.
#include <gtest/gtest.h>

#include <cstdlib>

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

// Forced onto a compositor that is not there, the helper says so and stops
// instead of quietly falling back to another backend.
TEST_F(WaylandHelperTest, ForcedWaylandWithoutCompositorFailsClearly) {
  RunResult run =
      runHelper({"--self-test"}, "", {{"TAVU_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "no-such-socket"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "TAVU_PLATFORM=wayland: Wayland: no Wayland compositor answers\n");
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

}  // namespace
}  // namespace tavu::test
