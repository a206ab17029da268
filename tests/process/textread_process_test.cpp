// The two text readers through the binary on the headless backend, driven by
// the test switches a parent application's own tests use.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

namespace tavu::test {
namespace {

// Runs one authenticated request with these switches; gives its response line.
std::string answer(const std::string& request, std::map<std::string, std::string> env) {
  const std::string secret = makeSecret();
  env["TAVU_HELPER_SECRET"] = secret;
  std::string input = R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n" + request + "\n";
  RunResult result = runHelper({"--stdio"}, input, env);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::size_t second = result.out.find('\n');
  if (second == std::string::npos) return "";
  std::string rest = result.out.substr(second + 1);
  if (!rest.empty() && rest.back() == '\n') rest.pop_back();
  return rest;
}

const std::string kReadSelected = R"({"v":1,"id":"r","op":"read-selected-text"})";
const std::string kReadSelectedWithCopy =
    R"({"v":1,"id":"r","op":"read-selected-text","allowCmdCFallback":true})";
const std::string kReadContext = R"({"v":1,"id":"r","op":"read-cursor-context"})";

std::string field(JsonObject& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return "(absent)";
  if (auto* text = std::get_if<std::string>(&it->second)) return *text;
  if (auto* flag = std::get_if<bool>(&it->second)) return *flag ? "true" : "false";
  return std::to_string(std::get<std::int64_t>(it->second));
}

TEST(TextReadProcess, TestSwitches) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  std::string longSelection, cutSelection, longContext, cutContext;
  for (int i = 0; i < 2500; ++i) longSelection += i % 2 ? "a" : family;
  for (int i = 0; i < 2000; ++i) cutSelection += i % 2 ? "a" : family;
  longContext = std::string(2000, 'c');
  cutContext = std::string(1600, 'c');
  struct Case {
    const char* name;
    const std::string& request;
    std::map<std::string, std::string> env;
    std::string ok, codeOrSource, text;
    std::size_t keys;
  };
  const Case cases[] = {
      {"2500 characters",
       kReadSelected,
       {{"TAVU_TEST_SELECTED_TEXT", longSelection}},
       "true",
       "ax",
       cutSelection,
       5},
      {"two spaces", kReadSelected, {{"TAVU_TEST_SELECTED_TEXT", "  "}}, "true", "ax", "  ", 5},
      {"empty selection, copy",
       kReadSelectedWithCopy,
       {{"TAVU_TEST_SELECTED_TEXT", ""}, {"TAVU_TEST_CMDC_TEXT", "word"}},
       "true",
       "cmd_c",
       "word",
       5},
      {"empty selection, no copy",
       kReadSelected,
       {{"TAVU_TEST_SELECTED_TEXT", ""}, {"TAVU_TEST_CMDC_TEXT", "word"}},
       "false",
       "no_selection",
       "",
       5},
      {"secure switch 1",
       kReadSelected,
       {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "1"}, {"TAVU_TEST_SELECTED_TEXT", "t"}},
       "false",
       "secure_input",
       "",
       5},
      {"secure switch true",
       kReadSelected,
       {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "true"}, {"TAVU_TEST_SELECTED_TEXT", "t"}},
       "true",
       "ax",
       "t",
       5},
      {"AX off wins",
       kReadSelectedWithCopy,
       {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}, {"TAVU_TEST_SELECTED_TEXT", "t"}, {"TAVU_TEST_CMDC_TEXT", "w"}},
       "false",
       "accessibility_missing",
       "",
       5},
      {"headless is not trusted", kReadSelectedWithCopy, {}, "false", "accessibility_missing", "", 5},
      {"empty context", kReadContext, {{"TAVU_TEST_CURSOR_CONTEXT", ""}}, "true", "(absent)", "", 4},
      {"long context",
       kReadContext,
       {{"TAVU_TEST_CURSOR_CONTEXT", longContext}},
       "true",
       "(absent)",
       cutContext,
       4},
      {"context, secure switch",
       kReadContext,
       {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "1"}, {"TAVU_TEST_CURSOR_CONTEXT", "x"}},
       "false",
       "secure_input",
       "",
       5},
      {"context, AX off wins",
       kReadContext,
       {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}, {"TAVU_TEST_CURSOR_CONTEXT", "x"}},
       "false",
       "accessibility_missing",
       "",
       5},
      {"context, headless", kReadContext, {}, "false", "accessibility_missing", "", 5},
  };
  for (const auto& c : cases) {
    std::string line = answer(c.request, c.env);
    JsonObject object;
    ASSERT_TRUE(parseFlatObject(line, object)) << c.name << ": " << line;
    EXPECT_EQ(field(object, "v"), "1") << c.name;
    EXPECT_EQ(field(object, "id"), "r") << c.name;
    EXPECT_EQ(field(object, "ok"), c.ok) << c.name;
    EXPECT_EQ(field(object, c.ok == "true" ? "source" : "code"), c.codeOrSource) << c.name;
    EXPECT_EQ(field(object, "text"), c.text) << c.name;
    EXPECT_EQ(object.size(), c.keys) << c.name << ": " << line;
    EXPECT_EQ(object.count("error"), 0u) << c.name;
  }
}

}  // namespace
}  // namespace tavu::test
