// The built helper's --keytap mode on a private Xvfb, under input it cannot
// keep up with: a parent that stops reading while keys keep coming, and a
// server without the extensions the tap needs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/e2e/xvfb_server.h"
#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"
#include "tests/process/sanitized_build.h"

// Xlib's macros (None, Bool, Status) clash with the names above: after them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/e2e/x11_test_support.h"

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kGenerousWait = 20s;

std::map<std::string, std::string> tapEnvironment(const std::string& display, const std::string& secret) {
  return {{"TAVU_PLATFORM", "x11"},         {"DISPLAY", display},       {"TAVU_HELPER_SECRET", secret},
          {"DBUS_SESSION_BUS_ADDRESS", ""}, {"AT_SPI_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", ""}};
}

// Presses and releases `keysym` `pairs` times from a client of the test's own.
void typeKey(const std::string& display, KeySym keysym, int pairs) {
  TestConnection injector(display);
  ASSERT_NE(injector.display, nullptr);
  const unsigned keycode = XKeysymToKeycode(injector.display, keysym);
  for (int i = 0; i < pairs; ++i) {
    XTestFakeKeyEvent(injector.display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(injector.display, keycode, False, CurrentTime);
  }
  XSync(injector.display, False);
}

// While the parent reads nothing, the helper keeps the key events it cannot
// write in a bounded queue and drops the rest; once the parent reads again,
// one "dropped" line stands for what was lost.
TEST(KeyTapEndToEndTest, ParentThatStopsReadingCostsBoundedMemoryAndGetsTheDropCount) {
  XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  const std::string secret = makeSecret();
  HelperProcess tap({"--keytap"}, tapEnvironment(xvfb.display(), secret));
  tap.write(R"({"secret":")" + secret + "\"}\n");
  ASSERT_TRUE(tap.readLine(kGenerousWait));  // ready
  const std::int64_t startKb = statusKilobytes(tap.pid(), "VmRSS").value_or(0);

  constexpr int kPairs = 300'000;  // about 60 MB of queued events if nothing were dropped
  typeKey(xvfb.display(), XK_a, kPairs);

  std::int64_t keyLines = 0;
  std::int64_t dropped = 0;
  int dropLines = 0;
  bool previousWasDrop = false;
  // Everything, until the helper has had nothing more to say for a while.
  while (std::optional<std::string> line = tap.readLine(3s)) {
    JsonObject object = parsed(*line);
    if (object["ev"] == JsonValue(std::string("dropped"))) {
      EXPECT_FALSE(previousWasDrop) << "drops are reported once per gap";
      ASSERT_TRUE(std::holds_alternative<std::int64_t>(object["count"])) << *line;
      dropped += std::get<std::int64_t>(object["count"]);
      ++dropLines;
      previousWasDrop = true;
      continue;
    }
    previousWasDrop = false;
    if (object["vk"] == JsonValue(std::int64_t{0})) ++keyLines;
  }
  EXPECT_GE(dropLines, 1);
  EXPECT_GT(keyLines, 0);
  // Every event is either written or counted as dropped.
  EXPECT_EQ(keyLines + dropped, 2 * kPairs);
  const std::int64_t peakKb = statusKilobytes(tap.pid(), "VmHWM").value_or(0);
  if (!kSanitizedBuild) {
    EXPECT_LT(peakKb - startKb, 32 * 1024) << "peak " << peakKb << " kB, at start " << startKb << " kB";
  }

  tap.write(R"({"op":"shutdown"})"
            "\n");
  EXPECT_EQ(tap.wait(kGenerousWait), 0);
}

bool serverHas(const std::string& display, const char* extension) {
  TestConnection connection(display);
  int opcode = 0;
  int event = 0;
  int error = 0;
  return connection.display != nullptr &&
         XQueryExtension(connection.display, extension, &opcode, &event, &error) != 0;
}

// The tap needs XInput 2 (which Xvfb always has) and XTest: whatever a
// server lacks, the answer follows from what it offers, and nothing from the
// X libraries reaches stderr. Xvfb's -extension switch takes XTEST and RECORD
// away together, so the test asks the server what it has.
TEST(KeyTapEndToEndTest, ServerExtensionsDecideTheTapAndStderrStaysClean) {
  for (const char* disabled : {"RECORD", "XTEST", "MIT-SHM"}) {
    XvfbServer xvfb({"-extension", disabled});
    ASSERT_TRUE(xvfb.ok()) << disabled;
    const bool xtest = serverHas(xvfb.display(), "XTEST");
    const std::string secret = makeSecret();
    RunResult result =
        runHelper({"--keytap"}, R"({"secret":")" + secret + "\"}\n", tapEnvironment(xvfb.display(), secret));
    EXPECT_EQ(result.err, "") << disabled;
    const std::string expected =
        xtest ? R"({"ev":"ready","pid":)" : R"({"ev":"error","error":"accessibility_denied"})";
    EXPECT_EQ(result.out.substr(0, expected.size()), expected) << disabled << ": " << result.out;
    EXPECT_EQ(result.status, xtest ? 0 : 2) << disabled;
  }
}

}  // namespace
}  // namespace tavu::test
