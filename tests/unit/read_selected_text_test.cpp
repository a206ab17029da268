// Reading the selection through accessibility and through the test switches,
// on the fake platform. The copy-shortcut fallback has its own file.
#include <gtest/gtest.h>

#include "tests/unit/textread_fixture.h"
#include "unicode/utf8.h"

namespace tavu::test {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const std::string kThumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";  // thumbs up + skin tone
const std::string kEAcute = "e\xCC\x81";                               // e + combining acute

void focusSelection(TextReadSession& s, fake::FakeAttribute selected) {
  s.focus(
      {{"AXRole", {AXError::kSuccess, std::string("AXTextArea")}}, {"AXSelectedText", std::move(selected)}});
}

TEST(ReadSelectedText, AccessibilitySelection) {
  const std::string longAscii(2500, 'x');
  struct Case {
    const char* name;
    fake::FakeAttribute selected;
    std::string outcome, text;
  };
  const Case cases[] = {
      {"a word with spaces around", {AXError::kSuccess, std::string("  word  ")}, "ok", "  word  "},
      {"2500 characters", {AXError::kSuccess, longAscii}, "ok", longAscii.substr(0, 2000)},
      {"family emoji", {AXError::kSuccess, repeated(kFamily, 2100)}, "ok", repeated(kFamily, 2000)},
      {"emoji with modifiers",
       {AXError::kSuccess, repeated(kThumbsUpDark, 2001)},
       "ok",
       repeated(kThumbsUpDark, 2000)},
      {"combining marks", {AXError::kSuccess, repeated(kEAcute, 2001)}, "ok", repeated(kEAcute, 2000)},
      {"ill-formed bytes repaired", {AXError::kSuccess, std::string("a\xC3(b")}, "ok", "a\xEF\xBF\xBD(b"},
      {"blank", {AXError::kSuccess, std::string(" \n\t\xE2\x80\x83\r\n")}, "no_selection", ""},
      {"empty", {AXError::kSuccess, std::string()}, "no_selection", ""},
      {"copy fails", {AXError::kNoValue, std::string("stale")}, "no_selection", ""},
      {"not a string", {AXError::kSuccess, platform::AXNumber{3}}, "no_selection", ""},
      {"nothing", {AXError::kSuccess, std::monostate{}}, "no_selection", ""},
  };
  for (const auto& c : cases) {
    TextReadSession s;
    focusSelection(s, c.selected);
    Response response = s.readSelected(false);
    EXPECT_EQ(outcomeOf(response), c.outcome) << c.name;
    EXPECT_EQ(stringAt(response, "text"), c.text) << c.name;
    EXPECT_EQ(keysOf(response), c.outcome == "ok" ? "v id ok text source" : "v id ok code text") << c.name;
    if (c.outcome == "ok") {
      EXPECT_EQ(stringAt(response, "source"), "ax") << c.name;
    }
    EXPECT_FALSE(s.touchedPasteboard()) << c.name;
    EXPECT_FALSE(s.madeKeyEvents()) << c.name;
  }
}

TEST(ReadSelectedText, AccessibilityPathCallsInOrder) {
  TextReadSession s;
  focusSelection(s, {AXError::kSuccess, std::string("sel")});
  s.readSelected(true);
  const std::vector<std::string> expected = {
      "isSecureEventInputEnabled",
      "isProcessTrusted",
      "createSystemWideElement",
      "copyAttributeValue 0 AXFocusedUIElement",
      "copyAttributeValue 1 AXRole",
      "copyAttributeValue 1 AXSubrole",
      "copyAttributeValue 1 AXSelectedText",
  };
  EXPECT_EQ(s.fake.calls, expected);
}

// A password field is never read and never copied from.
TEST(ReadSelectedText, SecureFieldEvenWithTheFallback) {
  for (const char* attribute : {"AXRole", "AXSubrole"}) {
    TextReadSession s;
    s.focus({{attribute, {AXError::kSuccess, std::string("AXSecureTextField")}},
             {"AXSelectedText", {AXError::kSuccess, std::string("hunter2")}}});
    Response response = s.readSelected(true);
    EXPECT_EQ(outcomeOf(response), "secure_input") << attribute;
    EXPECT_EQ(keysOf(response), "v id ok code text") << attribute;
    EXPECT_EQ(s.callsStartingWith("copyAttributeValue 1 AXSelectedText"), 0) << attribute;
    EXPECT_FALSE(s.touchedPasteboard()) << attribute;
    EXPECT_FALSE(s.madeKeyEvents()) << attribute;
  }
}

TEST(ReadSelectedText, SwitchesAndSystemState) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    bool allowCmdC;
    bool secureInput, trusted;
    std::string outcome, text, source;
  };
  const std::string longAscii(2500, 'y');
  const Case cases[] = {
      {"secure input", {}, true, true, true, "secure_input", "", ""},
      {"secure input switch",
       {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "1"}, {"TAVU_TEST_SELECTED_TEXT", "t"}},
       false,
       false,
       true,
       "secure_input",
       "",
       ""},
      {"secure input switch needs exactly 1",
       {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "true"}, {"TAVU_TEST_SELECTED_TEXT", "t"}},
       false,
       false,
       true,
       "ok",
       "t",
       "ax"},
      {"secure input beats the off switch",
       {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}},
       false,
       true,
       true,
       "secure_input",
       "",
       ""},
      {"not trusted", {}, true, false, false, "accessibility_missing", "", ""},
      {"off switch beats the test selection",
       {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}, {"TAVU_TEST_SELECTED_TEXT", "t"}},
       false,
       false,
       true,
       "accessibility_missing",
       "",
       ""},
      {"off switch needs exactly 1",
       {{"TAVU_TEST_SIMULATE_AX_OFF", ""}, {"TAVU_TEST_SELECTED_TEXT", "t"}},
       false,
       false,
       true,
       "ok",
       "t",
       "ax"},
      {"test selection, untrusted", {{"TAVU_TEST_SELECTED_TEXT", "t"}}, false, false, false, "ok", "t", "ax"},
      {"test selection is not trimmed or blank-tested",
       {{"TAVU_TEST_SELECTED_TEXT", "  "}},
       false,
       false,
       true,
       "ok",
       "  ",
       "ax"},
      {"test selection is cut",
       {{"TAVU_TEST_SELECTED_TEXT", longAscii}},
       false,
       false,
       true,
       "ok",
       longAscii.substr(0, 2000),
       "ax"},
      {"empty test selection", {{"TAVU_TEST_SELECTED_TEXT", ""}}, true, false, true, "no_selection", "", ""},
      {"empty test selection, copy text, fallback",
       {{"TAVU_TEST_SELECTED_TEXT", ""}, {"TAVU_TEST_CMDC_TEXT", "word"}},
       true,
       false,
       true,
       "ok",
       "word",
       "cmd_c"},
      {"empty test selection, copy text, no fallback",
       {{"TAVU_TEST_SELECTED_TEXT", ""}, {"TAVU_TEST_CMDC_TEXT", "word"}},
       false,
       false,
       true,
       "no_selection",
       "",
       ""},
      {"empty test selection, empty copy text",
       {{"TAVU_TEST_SELECTED_TEXT", ""}, {"TAVU_TEST_CMDC_TEXT", ""}},
       true,
       false,
       true,
       "no_selection",
       "",
       ""},
      {"copy text alone is ignored",
       {{"TAVU_TEST_CMDC_TEXT", "word"}},
       false,
       false,
       true,
       "no_selection",
       "",
       ""},
  };
  for (const auto& c : cases) {
    TextReadSession s;
    s.fake.environment = c.environment;
    s.fake.secureInput = c.secureInput;
    s.fake.trusted = c.trusted;
    s.fake.general.userCopyString("user clipboard");
    Response response = s.readSelected(c.allowCmdC);
    EXPECT_EQ(outcomeOf(response), c.outcome) << c.name;
    EXPECT_EQ(stringAt(response, "text"), c.text) << c.name;
    EXPECT_EQ(response.size(), 5u) << c.name;
    if (c.outcome == "ok") {
      EXPECT_EQ(stringAt(response, "source"), c.source) << c.name;
    }
    if (c.environment.contains("TAVU_TEST_SELECTED_TEXT")) {
      EXPECT_EQ(s.callsStartingWith("isProcessTrusted"), 0) << c.name;
      EXPECT_EQ(s.callsStartingWith("createSystemWideElement") + s.callsStartingWith("copyAttributeValue"), 0)
          << c.name;
      EXPECT_FALSE(s.touchedPasteboard()) << c.name;
      EXPECT_FALSE(s.madeKeyEvents()) << c.name;
    }
  }
}

}  // namespace
}  // namespace tavu::test
