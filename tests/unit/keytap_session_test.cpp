// The key-tap session on the fake platform, its input given through a pipe.
#include "keytap/keytap_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/process/json_test_util.h"
#include "wire/json_line_writer.h"

namespace tavu {
namespace {

using platform::EventType;
using test::JsonObject;

const std::string kSecret = "0123456789abcdef0123456789abcdef";
const std::string kHandshake = R"({"secret":")" + kSecret + "\"}\n";

// A session's surroundings: the fake, its input pipe and the lines written.
class SessionRig {
 public:
  SessionRig() {
    EXPECT_EQ(::pipe(fds_), 0);
    fake.environment["TAVU_HELPER_SECRET"] = kSecret;
  }
  ~SessionRig() {
    closeInput();
    ::close(fds_[0]);
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeInput() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  std::int32_t run() { return runMacKeyTapLoop(fake, out_, fds_[0]); }
  // Bytes still unread in the pipe (the write end is closed first).
  std::string unreadInput() {
    closeInput();
    std::string rest;
    char buf[256];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;)
      rest.append(buf, static_cast<std::size_t>(n));
    return rest;
  }
  // Runs the input watcher the session handed to the background queue.
  void runWatcher() {
    ASSERT_EQ(fake.backgroundWork.size(), 1u);
    fake.backgroundWork.front()();
  }

  fake::FakePlatform fake;
  std::vector<JsonObject> lines;
  std::vector<bool> watcherStartedBeforeLine;

 private:
  int fds_[2] = {-1, -1};
  JsonLineWriter out_{[this](std::string_view line) {
    JsonObject object;
    EXPECT_TRUE(test::parseFlatObject(std::string(line.substr(0, line.size() - 1)), object)) << line;
    EXPECT_EQ(line.back(), '\n');
    lines.push_back(object);
    watcherStartedBeforeLine.push_back(!fake.backgroundWork.empty());
  }};
};

class KeyTapSessionTest : public ::testing::Test {
 protected:
  SessionRig rig;
  fake::FakePlatform& fake = rig.fake;
  std::vector<JsonObject>& lines = rig.lines;
  void send(const std::string& bytes) { rig.send(bytes); }
  void closeInput() { rig.closeInput(); }
  std::int32_t run() { return rig.run(); }
};

JsonObject errorLine(const std::string& code) { return {{"ev", "error"}, {"error", code}}; }
JsonObject readyLine(std::int64_t pid) { return {{"ev", "ready"}, {"pid", pid}}; }

TEST_F(KeyTapSessionTest, ShortSecretRefusesWithoutReadingInput) {
  fake.environment["TAVU_HELPER_SECRET"] = std::string(31, 'x');
  send(kHandshake);
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(rig.unreadInput(), kHandshake);
}

TEST_F(KeyTapSessionTest, FailedHandshakeStopsBeforeTheTrustCheck) {
  send(R"({"secret":"0123456789abcdef0123456789abcdeF"})"
       "\n");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(lines, std::vector<JsonObject>{errorLine("unauthorized")});
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(KeyTapSessionTest, UntrustedProcessIsDeniedEvenWithTheSwitchOff) {
  fake.trusted = false;
  send(kHandshake);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(lines, std::vector<JsonObject>{errorLine("accessibility_denied")});
  EXPECT_EQ(fake.calls, std::vector<std::string>{"isProcessTrusted"});
}

TEST_F(KeyTapSessionTest, SimulatedOffSwitchDoesNotApply) {
  fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
  send(kHandshake);
  closeInput();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(lines, std::vector<JsonObject>{readyLine(4242)});
}

TEST_F(KeyTapSessionTest, TapCreationFailure) {
  fake.failTapCreate = true;
  send(kHandshake);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(lines, std::vector<JsonObject>{errorLine("tap_create_failed")});
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"isProcessTrusted", "createEventTap"}));
}

TEST_F(KeyTapSessionTest, InstallsTheTapThenWritesReadyThenStartsTheWatcher) {
  fake.pid = 777;
  send(R"({"v":1,"secret":")" + kSecret +
       R"(","extra":[1,{"x":null}]})"
       "\n");
  fake.mainLoopBody = [&] {
    EXPECT_EQ(fake.tapMask, 0x2001C0Au);
    EXPECT_NE(fake.tapUserInfo, nullptr);
    fake.deliver(EventType::kFlagsChanged, 56, platform::kFlagShift);
    fake.deliver(EventType::kLeftMouseDown);
    closeInput();
    rig.runWatcher();
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"isProcessTrusted", "createEventTap", "enableEventTap true",
                                                  "runMainLoop"}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], readyLine(777));
  EXPECT_EQ(lines[1]["vk"], test::JsonValue(std::int64_t{56}));
  EXPECT_EQ(lines[2], (JsonObject{{"ev", "mousedown"}}));
  // The watcher did not exist yet when the ready line was written.
  EXPECT_FALSE(rig.watcherStartedBeforeLine[0]);
  EXPECT_TRUE(fake.stopped);
}

// The watcher stops at a shutdown request without reading further, so what
// is still unread in the pipe afterwards tells a shutdown from an end of input.
TEST(KeyTapSessionWatcher, EndsOnShutdownSubstringOrEndOfInput) {
  struct Case {
    std::string afterHandshake;
    bool shutdown;
  };
  const Case cases[] = {
      {R"({"op":"shutdown"})"
       "\n",
       true},
      {R"({"v":1,"id":"s","op":"shutdown"})"
       "\r\n",
       true},
      {"ping\n"
       R"(x"shutdown"y)"
       "\n",
       true},
      {R"({"op":"SHUTDOWN"})"
       "\n",
       false},
      {R"({"op":shutdown})"
       "\n",
       false},
      {"shutdown\n", false},
      {R"({"op":"shut down"})"
       "\n",
       false},
      {"", false},
  };
  for (const Case& c : cases) {
    SessionRig rig;
    // The handshake and the lines after it arrive in one read: none may be lost.
    rig.send(kHandshake + c.afterHandshake);
    rig.fake.mainLoopBody = [&] {
      rig.send("later\n");
      rig.closeInput();
      rig.runWatcher();
    };
    EXPECT_EQ(rig.run(), 0) << c.afterHandshake;
    EXPECT_TRUE(rig.fake.stopped) << c.afterHandshake;
    EXPECT_EQ(rig.unreadInput(), c.shutdown ? "later\n" : "") << c.afterHandshake;
    EXPECT_EQ(rig.lines, std::vector<JsonObject>{readyLine(4242)});
  }
}

}  // namespace
}  // namespace tavu
