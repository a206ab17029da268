// The clipboard operations of the helper binary on a machine without a
// desktop (the headless backend): paste leaves the text on the in-memory
// clipboard and says so; the self-test passes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

namespace tavu::test {
namespace {

const std::string kAccessibilityMessage =
    "Accessibility permission not granted \u2014 please enable HeyTavu in System Settings \u2192 Privacy & "
    "Security \u2192 Accessibility.";

std::string helloLine(const std::string& secret) {
  return R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n";
}

std::vector<JsonObject> responses(const std::string& out) {
  std::vector<JsonObject> parsedLines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) parsedLines.push_back(parsed(line));
  return parsedLines;
}

TEST(HeadlessPaste, SelfTestPasses) {
  auto result = runHelper({"--self-test"}, "");
  EXPECT_EQ(result.out, "SELF_TEST_OK\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(HeadlessPaste, PasteIsCopiedOnlyWithoutAccessibility) {
  std::string secret = makeSecret();
  // The switches cannot make a desktop-less machine trusted; none changes the answer.
  const std::map<std::string, std::string> envs[] = {
      {{"TAVU_HELPER_SECRET", secret}},
      {{"TAVU_HELPER_SECRET", secret}, {"TAVU_TEST_SIMULATE_AX_OFF", "1"}},
      {{"TAVU_HELPER_SECRET", secret}, {"TAVU_TEST_SIMULATE_CGEVENT_FAIL", "1"}},
  };
  for (const auto& env : envs) {
    std::string input =
        helloLine(secret) +
        R"({"v":1,"id":"p","op":"paste","text":"caf\u00e9","targetPid":1,"preserveClipboard":true})"
        "\n";
    auto result = runHelper({"--stdio"}, input, env);
    auto lines = responses(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    JsonObject expected = {{"v", std::int64_t{1}},
                           {"id", std::string("p")},
                           {"ok", false},
                           {"code", std::string("accessibility_missing")},
                           {"error", kAccessibilityMessage},
                           {"copiedOnly", true}};
    EXPECT_EQ(lines[1], expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(HeadlessPaste, FrontmostOnAMachineWithoutADesktop) {
  std::string secret = makeSecret();
  auto result = runHelper({"--stdio"},
                          helloLine(secret) + R"({"v":1,"id":"f","op":"frontmost"})"
                                              "\n",
                          {{"TAVU_HELPER_SECRET", secret}});
  auto lines = responses(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  JsonObject expected = {{"v", std::int64_t{1}},  {"id", std::string("f")},    {"ok", true},
                         {"name", std::string()}, {"bundleId", std::string()}, {"pid", std::int64_t{0}},
                         {"secureInput", false},  {"axTrusted", false}};
  EXPECT_EQ(lines[1], expected);
}

// Ending the session right after a paste with a restore delay: the process
// still answers everything and ends by itself with status 0, whether the end
// comes from shutdown (stdin left open) or from the end of input.
TEST(HeadlessPaste, SessionEndingRightAfterAPasteEndsCleanly) {
  std::string secret = makeSecret();
  std::string paste = R"({"v":1,"id":"p","op":"paste","text":"x","restoreDelayMs":300})"
                      "\n";
  {
    HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
    helper.write(helloLine(secret) + paste +
                 R"({"v":1,"id":"s","op":"shutdown"})"
                 "\n");
    auto lines = responses(helper.readAllStdout());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::get<std::string>(lines[1]["id"]), "p");
    EXPECT_EQ(std::get<std::string>(lines[2]["id"]), "s");
    EXPECT_EQ(std::get<bool>(lines[2]["ok"]), true);
    EXPECT_EQ(helper.wait(), 0);
  }
  {
    HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
    helper.write(helloLine(secret) + paste);
    helper.closeStdin();
    EXPECT_EQ(responses(helper.readAllStdout()).size(), 2u);
    EXPECT_EQ(helper.wait(), 0);
  }
}

}  // namespace
}  // namespace tavu::test
