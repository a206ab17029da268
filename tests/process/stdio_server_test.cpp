// The helper binary over pipes: flags, the secret gate and the line protocol.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

namespace tavu::test {
namespace {

const std::string kVersion = "TavuSystemHelper 2.0.0\n";
const std::string kUsage = "Usage: TavuSystemHelper [--version | --self-test | --stdio | --keytap]\n";
const std::string kStdioRefusal =
    "TavuSystemHelper requires TAVU_HELPER_SECRET (>= 32 bytes) in environment.\n";

std::string hello(const std::string& secret, const std::string& id = "h") {
  return R"({"v":1,"id":")" + id + R"(","op":"hello","secret":")" + secret + "\"}\n";
}

std::vector<std::string> splitLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct FlagCase {
  std::vector<std::string> args;
  std::string out, err;
  int status;
};

TEST(CommandLine, FlagsAreTestedInFixedOrder) {
  const FlagCase cases[] = {
      {{}, "", kUsage, 2},
      {{"--VERSION"}, "", kUsage, 2},
      {{"--version=1"}, "", kUsage, 2},
      {{"stray", "--version", "more"}, kVersion, "", 0},
      {{"--stdio", "--version"}, kVersion, "", 0},
      {{"--self-test", "--version"}, kVersion, "", 0},
      // No secret: the key-tap refusal shows which mode ran.
      {{"--stdio", "--keytap"},
       "",
       "TavuSystemHelper --keytap requires TAVU_HELPER_SECRET (>= 32 bytes).\n",
       1},
      {{"--keytap", "--stdio"},
       "",
       "TavuSystemHelper --keytap requires TAVU_HELPER_SECRET (>= 32 bytes).\n",
       1},
      {{"--stdio"}, "", kStdioRefusal, 1},
  };
  for (const auto& c : cases) {
    auto result = runHelper(c.args, "");
    std::string label = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(result.out, c.out) << label;
    EXPECT_EQ(result.err, c.err) << label;
    EXPECT_EQ(result.status, c.status) << label;
  }
}

TEST(CommandLine, SelfTestRunsBeforeStdio) {
  auto result = runHelper({"--stdio", "--self-test"}, "");
  EXPECT_EQ(result.out, "SELF_TEST_OK\n");
  EXPECT_EQ(result.status, 0);
}

// A forced backend that cannot start ends every mode that needs a platform
// before it reads input or writes a line; --version needs none.
TEST(CommandLine, ForcedX11WithoutADisplayFailsClearly) {
  const std::string refusal =
      "TavuSystemHelper: TAVU_PLATFORM=x11, but the X11 backend cannot start (no display, or built without "
      "X11).\n";
  const FlagCase cases[] = {
      {{"--stdio"}, "", refusal, 4},
      {{"--keytap"}, "", refusal, 4},
      {{"--self-test"}, "", refusal, 4},
      {{"--version"}, kVersion, "", 0},
  };
  const std::map<std::string, std::string> env = {
      {"TAVU_PLATFORM", "x11"}, {"DISPLAY", ":4711"}, {"TAVU_HELPER_SECRET", makeSecret()}};
  for (const auto& c : cases) {
    auto result = runHelper(c.args,
                            R"({"v":1,"id":"p","op":"ping"})"
                            "\n",
                            env);
    EXPECT_EQ(result.out, c.out) << c.args.front();
    EXPECT_EQ(result.err, c.err) << c.args.front();
    EXPECT_EQ(result.status, c.status) << c.args.front();
  }
}

TEST(SecretGate, LengthCountsUtf8Bytes) {
  struct Case {
    std::string secret;
    bool starts;
  };
  const Case cases[] = {
      {std::string(32, 'a'), true},
      {std::string(31, 'a'), false},
      {"", false},
      {[] {  // 16 two-byte characters: 32 bytes
         std::string s;
         for (int i = 0; i < 16; ++i) s += "\xC3\xA9";
         return s;
       }(),
       true},
  };
  for (const auto& c : cases) {
    auto result = runHelper({"--stdio"}, hello(c.secret), {{"TAVU_HELPER_SECRET", c.secret}});
    if (c.starts) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(std::get<bool>(parsed(result.out)["ok"]), true) << result.out;
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, kStdioRefusal);
      EXPECT_EQ(result.status, 1);
    }
  }
}

TEST(SecretGate, AbsentSecretIsRefusedWithoutReadingInput) {
  HelperProcess helper({"--stdio"});
  EXPECT_EQ(helper.readAllStderr(), kStdioRefusal);
  EXPECT_EQ(helper.readAllStdout(), "");
  EXPECT_EQ(helper.wait(), 1);
}

TEST(StdioServer, EndOfInputAtOnceEndsCleanly) {
  auto result = runHelper({"--stdio"}, "", {{"TAVU_HELPER_SECRET", makeSecret()}});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(StdioServer, SessionWithCrLfAndLastLineWithoutTerminator) {
  std::string secret = makeSecret();
  std::string input = R"({"v":1,"id":"early","op":"shutdown"})"
                      "\r\n" +
                      hello(secret) + "\n" +  // an empty line gets no answer
                      "   \r\n" + R"({"v":1,"id":"p","op":"ping"})";
  auto result = runHelper({"--stdio"}, input, {{"TAVU_HELPER_SECRET", secret}});
  auto lines = splitLines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  auto early = parsed(lines[0]);
  EXPECT_EQ(std::get<std::string>(early["error"]), "unauthorized");
  auto helloed = parsed(lines[1]);
  EXPECT_EQ(std::get<std::string>(helloed["version"]), "2.0.0");
  EXPECT_EQ(std::get<std::string>(parsed(lines[2])["error"]), "invalid_json");
  EXPECT_EQ(std::get<std::string>(parsed(lines[2])["id"]), "");
  EXPECT_EQ(std::get<std::string>(parsed(lines[3])["id"]), "p");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find(secret), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST(StdioServer, HelloReportsTheHelpersOwnPid) {
  std::string secret = makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
  helper.write(hello(secret));
  auto line = helper.readLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(std::get<std::int64_t>(parsed(*line)["pid"]), helper.pid());
  helper.closeStdin();
  EXPECT_EQ(helper.wait(), 0);
}

TEST(StdioServer, ShutdownStopsReading) {
  std::string secret = makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
  helper.write(hello(secret) + R"({"v":1,"id":"s","op":"shutdown"})"
                               "\n"
                               R"({"v":1,"id":"after","op":"ping"})"
                               "\n");
  // Stdin stays open: the process must end by itself.
  std::string out = helper.readAllStdout();
  auto lines = splitLines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  auto bye = parsed(lines[1]);
  EXPECT_EQ(std::get<std::string>(bye["id"]), "s");
  EXPECT_EQ(std::get<bool>(bye["ok"]), true);
  EXPECT_EQ(bye.size(), 3u);
  EXPECT_EQ(helper.wait(), 0);
}

TEST(StdioServer, PipelinedRequestsAreAnsweredInOrder) {
  std::string secret = makeSecret();
  std::string input = hello(secret);
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i)
    input += R"({"v":1,"id":")" + std::to_string(i) +
             R"(","op":"ping"})"
             "\n";
  auto result = runHelper({"--stdio"}, input, {{"TAVU_HELPER_SECRET", secret}});
  auto lines = splitLines(result.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCount + 1));
  for (int i = 0; i < kCount; ++i) {
    auto response = parsed(lines[i + 1]);
    ASSERT_EQ(std::get<std::string>(response["id"]), std::to_string(i));
    ASSERT_EQ(std::get<bool>(response["ok"]), true);
  }
  EXPECT_EQ(result.status, 0);
}

TEST(StdioServer, EveryOddLineGetsExactlyOneValidAnswer) {
  std::string secret = makeSecret();
  const std::string lines[] = {
      std::string("{\"v\":1,\"id\":\"bad\xff\xfe\",\"op\":\"ping\"}"),    // invalid UTF-8 is replaced
      R"({"v":1,"id":"\ud800","op":"ping"})",                             // lone surrogate
      std::string("{\"v\":1,\"id\":\"nul\",\"op\":\"ping\"}\0tail", 31),  // NUL after the object
      R"([1,2])",
      R"({"v":1,"id":"x","op":"ping"} {"v":1})",
      R"({"v":"1","id":"x","op":"ping"})",
      R"({"v":1,"id":"ctl\n\u0001","op":"nope"})",
  };
  std::string input = hello(secret);
  for (const auto& l : lines) input += l + "\n";
  auto result = runHelper({"--stdio"}, input, {{"TAVU_HELPER_SECRET", secret}});
  auto out = splitLines(result.out);
  ASSERT_EQ(out.size(), std::size(lines) + 1) << result.out;
  for (std::size_t i = 1; i < out.size(); ++i) {
    JsonObject object;
    EXPECT_TRUE(parseFlatObject(out[i], object)) << out[i];
  }
  EXPECT_EQ(std::get<std::string>(parsed(out[1])["id"]), "bad\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(std::get<std::string>(parsed(out[2])["error"]), "invalid_json");
  EXPECT_EQ(std::get<std::string>(parsed(out[7])["id"]), "ctl\n\x01");
  EXPECT_EQ(std::get<std::string>(parsed(out[7])["error"]), "unknown_op");
}

TEST(StdioServer, ClosedStdoutEndsLikeEndOfInput) {
  std::string secret = makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
  helper.closeStdout();
  helper.write(hello(secret) + R"({"v":1,"id":"p","op":"ping"})"
                               "\n");
  // Not killed by SIGPIPE: an ordinary exit with status 0.
  EXPECT_EQ(helper.wait(), 0);
}

}  // namespace
}  // namespace tavu::test
