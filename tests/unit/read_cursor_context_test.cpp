// The text around the caret of the focused element, on the fake platform.
#include <gtest/gtest.h>

#include "tests/unit/textread_fixture.h"
#include "unicode/graphemes.h"
#include "unicode/utf16_window.h"
#include "unicode/utf8.h"

namespace tavu::test {
namespace {

// ASCII text whose every 10-unit stretch is unique, so a window shows where it was cut.
std::string numberedText(std::size_t units) {
  std::string text;
  for (std::size_t i = 0; text.size() < units; i += 10) {
    std::string mark = std::to_string(i);
    text += mark + std::string(10 - mark.size() % 10, '.');
  }
  text.resize(units);
  return text;
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

using CursorContextTest = TextReadTest;

TEST_F(CursorContextTest, WindowAroundTheCaret) {
  const std::string longText = numberedText(5000);
  const std::string shortText = numberedText(300);
  const std::string emoji = repeated(kEmoji, 1000);
  struct Case {
    const char* name;
    const std::string& value;
    std::optional<platform::AXRange> range;
    std::string expected;
  };
  const Case cases[] = {
      {"caret in the middle", longText, platform::AXRange{3000, 0}, longText.substr(2200, 1600)},
      {"caret near the start", longText, platform::AXRange{100, 0}, longText.substr(0, 900)},
      {"caret at the end of a short value", shortText, platform::AXRange{300, 0}, shortText},
      {"selection counts from its start", longText, platform::AXRange{1000, 200}, longText.substr(200, 1600)},
      {"location beyond the length", longText, platform::AXRange{9000, 0}, longText.substr(4200)},
      {"no range", longText, std::nullopt, longText.substr(4200)},
      {"negative location", longText, platform::AXRange{-1, 0}, longText.substr(4200)},
      {"no range, short value", shortText, std::nullopt, shortText},
      {"caret after the 500th emoji", emoji, platform::AXRange{1000, 0}, repeated(kEmoji, 800)},
      {"white space is text", "   ", platform::AXRange{1, 0}, "   "},
  };
  for (const auto& c : cases) {
    for (bool byRange : {false, true}) {
      TextReadSession s;
      s.fake.readsTextAroundSelection = byRange;
      s.focusText(c.value, c.range);
      Response response = s.readContext();
      EXPECT_EQ(outcomeOf(response), "ok") << c.name << (byRange ? ", read as a range" : "");
      EXPECT_EQ(stringAt(response, "text"), c.expected) << c.name << (byRange ? ", read as a range" : "");
      EXPECT_EQ(keysOf(response), "v id ok text") << c.name;
    }
  }
}

TEST_F(CursorContextTest, UnusableRangeLeavesTheCaretAtTheEnd) {
  const std::string longText = numberedText(2000);
  const fake::FakeAttribute ranges[] = {
      {AXError::kSuccess, platform::AXOtherValue{}},  // a point or size, not a range
      {AXError::kSuccess, platform::AXNumber{5}},     // not an AXValue at all
      {AXError::kNoValue, platform::AXRange{5, 0}},   // the copy failed
      {AXError::kSuccess, std::monostate{}},          // nothing
  };
  for (const auto& range : ranges) {
    for (bool byRange : {false, true}) {
      TextReadSession s;
      s.fake.readsTextAroundSelection = byRange;
      s.focusText(longText, std::nullopt);
      s.fake.elements[kFocusedId]["AXSelectedTextRange"] = range;
      EXPECT_EQ(stringAt(s.readContext(), "text"), longText.substr(1200));
    }
  }
}

// Half a surrogate pair cannot be written as UTF-8: a window end that falls
// inside an emoji leaves that emoji out instead of emitting a broken byte.
TEST_F(CursorContextTest, WindowEndsInsideASurrogatePairDropTheHalf) {
  const std::string emoji = repeated(kEmoji, 1000);
  // Caret at unit 801: the window [1, 1601) cuts emoji 0 and emoji 800 in half.
  focusText(emoji, platform::AXRange{801, 0});
  std::string text = stringAt(readContext(), "text");
  EXPECT_TRUE(unicode::isValidUtf8(text));
  EXPECT_EQ(text, repeated(kEmoji, 799));

  // Only the end splits a pair: after "a", emoji 799 sits at units 1599..1600.
  focusText("a" + repeated(kEmoji, 1000), platform::AXRange{800, 0});
  text = stringAt(readContext(), "text");
  EXPECT_TRUE(unicode::isValidUtf8(text));
  EXPECT_EQ(text, "a" + repeated(kEmoji, 799));
}

// A platform that reads only the text near the cursor hands over a piece
// whose ends lie anywhere: on emoji, combining marks, the text's own ends.
// The window cut from it is the one cut from the whole value.
TEST_F(CursorContextTest, PieceAroundTheCursorGivesTheWholeValuesWindow) {
  const std::string combining = "e\xCC\x81";  // e + U+0301
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string documents[] = {
      repeated(kEmoji, 1000),
      "a" + repeated(kEmoji, 1000),
      repeated("ab" + kEmoji + combining, 400),
      repeated(family + " x", 300),
      repeated(kEmoji, 800) + "tail",
      "x",
      kEmoji,
  };
  for (const std::string& doc : documents) {
    const auto length = static_cast<std::int64_t>(unicode::utf16Length(doc));
    for (std::int64_t caret :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{799}, std::int64_t{800}, std::int64_t{801},
          length / 2, length / 2 + 1, length - 1, length, length + 5}) {
      TextReadSession whole, piece;
      whole.focusText(doc, platform::AXRange{caret, 0});
      piece.focusText(doc, platform::AXRange{caret, 0});
      piece.fake.readsTextAroundSelection = true;
      const std::string expected = stringAt(whole.readContext(), "text");
      EXPECT_EQ(expected, unicode::utf16CursorWindow(doc, caret, 800));
      EXPECT_EQ(stringAt(piece.readContext(), "text"), expected)
          << "document of " << length << " units, caret " << caret;
    }
  }
}

TEST_F(CursorContextTest, IllFormedValueComesBackRepaired) {
  focusText(
      "ab\xFF"
      "cd",
      platform::AXRange{2, 0});
  EXPECT_EQ(stringAt(readContext(), "text"),
            "ab\xEF\xBF\xBD"
            "cd");
}

TEST_F(CursorContextTest, Failures) {
  const fake::FakeAttribute textRole{AXError::kSuccess, std::string("AXTextField")};
  const fake::FakeAttribute value{AXError::kSuccess, std::string("hello")};
  const fake::FakeAttribute secureMarker{AXError::kSuccess, std::string("AXSecureTextField")};
  const std::optional<fake::FakeAttribute> focusedElement =
      fake::FakeAttribute{AXError::kSuccess, fake::FakeElementId{kFocusedId}};
  struct Case {
    const char* name;
    std::optional<fake::FakeAttribute> focusedAttribute;  // the system-wide "AXFocusedUIElement"
    std::map<std::string, fake::FakeAttribute> attributes;
    std::string code;
  };
  const Case cases[] = {
      {"no focused element", std::nullopt, {}, "no_focus"},
      {"focus query fails",
       fake::FakeAttribute{AXError::kCannotComplete, fake::FakeElementId{kFocusedId}},
       {},
       "no_focus"},
      {"focus is not an element", fake::FakeAttribute{AXError::kSuccess, std::string("x")}, {}, "no_focus"},
      {"password role", focusedElement, {{"AXRole", secureMarker}, {"AXValue", value}}, "secure_input"},
      {"password subrole",
       focusedElement,
       {{"AXRole", textRole}, {"AXSubrole", secureMarker}, {"AXValue", value}},
       "secure_input"},
      {"empty value",
       focusedElement,
       {{"AXRole", textRole}, {"AXValue", {AXError::kSuccess, std::string()}}},
       "empty_value"},
      {"number value (a checkbox)",
       focusedElement,
       {{"AXRole", {AXError::kSuccess, std::string("AXCheckBox")}},
        {"AXValue", {AXError::kSuccess, platform::AXNumber{1}}}},
       "empty_value"},
      {"no value", focusedElement, {{"AXRole", textRole}}, "empty_value"},
      {"value copy fails",
       focusedElement,
       {{"AXRole", textRole}, {"AXValue", {AXError::kFailure, std::string("x")}}},
       "empty_value"},
  };
  for (const auto& c : cases) {
    TextReadSession s;
    s.fake.elements[kFocusedId] = c.attributes;
    if (c.focusedAttribute) s.fake.elements[fake::kSystemWideId]["AXFocusedUIElement"] = *c.focusedAttribute;
    Response response = s.readContext();
    EXPECT_EQ(outcomeOf(response), c.code) << c.name;
    EXPECT_EQ(keysOf(response), "v id ok code text") << c.name;
    EXPECT_EQ(stringAt(response, "text"), "") << c.name;
    if (c.code == "secure_input") {
      EXPECT_EQ(s.callsStartingWith("copyAttributeValue 1 AXValue"), 0) << c.name << ": value read";
    }
    EXPECT_FALSE(s.touchedPasteboard()) << c.name;
    EXPECT_FALSE(s.madeKeyEvents()) << c.name;
  }
}

// The order of the checks: secure input, the off switch, the test context, trust.
TEST_F(CursorContextTest, SwitchesAndSystemState) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    bool secureInput, trusted;
    std::string outcome, text;
  };
  const std::string twoThousand = numberedText(2000);
  const Case cases[] = {
      {"secure input", {}, true, true, "secure_input", ""},
      {"secure input switch", {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "1"}}, false, true, "secure_input", ""},
      {"secure input switch needs exactly 1",
       {{"TAVU_TEST_SIMULATE_SECURE_INPUT", "true"}},
       false,
       true,
       "ok",
       "hello"},
      {"secure input beats everything",
       {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}, {"TAVU_TEST_CURSOR_CONTEXT", "x"}},
       true,
       true,
       "secure_input",
       ""},
      {"not trusted", {}, false, false, "accessibility_missing", ""},
      {"off switch", {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}}, false, true, "accessibility_missing", ""},
      {"off switch beats the test context",
       {{"TAVU_TEST_SIMULATE_AX_OFF", "1"}, {"TAVU_TEST_CURSOR_CONTEXT", "x"}},
       false,
       true,
       "accessibility_missing",
       ""},
      {"off switch needs exactly 1", {{"TAVU_TEST_SIMULATE_AX_OFF", " 1"}}, false, true, "ok", "hello"},
      {"test context, untrusted", {{"TAVU_TEST_CURSOR_CONTEXT", "  ctx  "}}, false, false, "ok", "  ctx  "},
      {"empty test context", {{"TAVU_TEST_CURSOR_CONTEXT", ""}}, false, true, "ok", ""},
      {"long test context",
       {{"TAVU_TEST_CURSOR_CONTEXT", twoThousand}},
       false,
       true,
       "ok",
       twoThousand.substr(0, 1600)},
  };
  for (const auto& c : cases) {
    TextReadSession s;
    s.focusText("hello", platform::AXRange{0, 0});
    s.fake.environment = c.environment;
    s.fake.secureInput = c.secureInput;
    s.fake.trusted = c.trusted;
    Response response = s.readContext();
    EXPECT_EQ(outcomeOf(response), c.outcome) << c.name;
    EXPECT_EQ(stringAt(response, "text"), c.text) << c.name;
    EXPECT_EQ(response.size(), c.outcome == "ok" ? 4u : 5u) << c.name;
    if (c.environment.contains("TAVU_TEST_CURSOR_CONTEXT")) {
      EXPECT_EQ(s.callsStartingWith("isProcessTrusted"), 0) << c.name;
      EXPECT_EQ(s.callsStartingWith("createSystemWideElement") + s.callsStartingWith("copyAttributeValue"), 0)
          << c.name;
    }
  }
}

TEST_F(CursorContextTest, TestContextIsCutBetweenClusters) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man ZWJ woman ZWJ girl
  fake.environment["TAVU_TEST_CURSOR_CONTEXT"] = repeated(family, 1700);
  EXPECT_EQ(stringAt(readContext(), "text"), repeated(family, 1600));
}

TEST_F(CursorContextTest, AccessibilityCallsInOrder) {
  focusText("hello world", platform::AXRange{5, 0});
  EXPECT_EQ(stringAt(readContext(), "text"), "hello world");
  const std::vector<std::string> expected = {
      "isSecureEventInputEnabled",    "isProcessTrusted",
      "createSystemWideElement",      "copyAttributeValue 0 AXFocusedUIElement",
      "copyAttributeValue 1 AXRole",  "copyAttributeValue 1 AXSubrole",
      "copyAttributeValue 1 AXValue", "copyAttributeValue 1 AXSelectedTextRange",
  };
  EXPECT_EQ(fake.calls, expected);

  // A platform that reads a range answers both in one call.
  TextReadSession byRange;
  byRange.fake.readsTextAroundSelection = true;
  byRange.focusText("hello world", platform::AXRange{5, 0});
  EXPECT_EQ(stringAt(byRange.readContext(), "text"), "hello world");
  EXPECT_EQ(byRange.callsStartingWith("copyAttributeValue 1 AXValue"), 0);
  EXPECT_EQ(byRange.callsStartingWith("copyTextAroundSelection 1"), 1);
}

}  // namespace
}  // namespace tavu::test
