// Selections, carets and texts read from each toolkit's own offsets. The fake
// element reproduces what each toolkit answers for a text with characters
// above U+FFFF: GTK 3 and GTK 4 count code points (GTK 4 fails "selection 0"
// when nothing is selected), Gecko pads every such character with U+FEFF and
// counts the padding, Chromium reports the end of a selection short by the
// number of such characters inside it.
#include "platform/atspi/atspi_text_reading.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "unicode/utf16_window.h"

namespace tavu::platform::atspi {
namespace {

enum class Kind { kGtk3, kGtk4, kGecko, kChromium };

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::kGtk3:
      return "GTK 3";
    case Kind::kGtk4:
      return "GTK 4";
    case Kind::kGecko:
      return "Gecko";
    case Kind::kChromium:
      return "Chromium";
  }
  return "?";
}

TextToolkit toolkitOf(Kind kind) {
  if (kind == Kind::kGecko) return textToolkitNamed("Gecko");
  if (kind == Kind::kChromium) return textToolkitNamed("Chromium");
  return textToolkitNamed(kind == Kind::kGtk4 ? "GTK" : "gtk");
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int aboveBmp(std::u32string_view text) {
  int count = 0;
  for (char32_t c : text) count += c > 0xFFFF ? 1 : 0;
  return count;
}

std::int64_t utf16Units(std::u32string_view text) {
  return static_cast<std::int64_t>(text.size()) + aboveBmp(text);
}

// A text element as a toolkit exposes it. The selection and the caret are
// given in code points of the real text.
struct FakeText {
  Kind kind;
  std::u32string real;
  int selectionStart = 0;
  int selectionEnd = 0;  // equal to the start: nothing selected
  int caretAt = 0;

  // What the toolkit's offsets count: Gecko's padded text, else the real one.
  std::u32string exposed() const {
    if (kind != Kind::kGecko) return real;
    std::u32string padded;
    for (char32_t c : real) {
      padded += c;
      if (c > 0xFFFF) padded += U'\uFEFF';
    }
    return padded;
  }
  int exposedOffset(int realOffset) const {
    if (kind != Kind::kGecko) return realOffset;
    return realOffset + aboveBmp(std::u32string_view(real).substr(0, realOffset));
  }
  bool hasSelection() const { return selectionStart != selectionEnd; }

  TextQueries queries() const {
    TextQueries q;
    q.selectionCount = [this] { return Fetched<int>{AXError::kSuccess, hasSelection() ? 1 : 0}; };
    q.selection = [this](int index) -> Fetched<TextSpan> {
      if (index != 0 || (!hasSelection() && kind == Kind::kGtk4)) return {AXError::kFailure, {}};
      if (!hasSelection()) return {AXError::kSuccess, {exposedOffset(caretAt), exposedOffset(caretAt)}};
      int end = exposedOffset(selectionEnd);
      if (kind == Kind::kChromium) {
        end -= aboveBmp(std::u32string_view(real).substr(selectionStart, selectionEnd - selectionStart));
      }
      return {AXError::kSuccess, {exposedOffset(selectionStart), end}};
    };
    q.caret = [this] { return Fetched<int>{AXError::kSuccess, exposedOffset(caretAt)}; };
    q.characterCount = [this] { return Fetched<int>{AXError::kSuccess, static_cast<int>(exposed().size())}; };
    q.text = [this](int start, int end) -> Fetched<std::string> {
      std::u32string all = exposed();
      if (start < 0 || end > static_cast<int>(all.size()) || start > end) return {AXError::kFailure, {}};
      return {AXError::kSuccess, utf8(std::u32string_view(all).substr(start, end - start))};
    };
    return q;
  }
};

constexpr Kind kKinds[] = {Kind::kGtk3, Kind::kGtk4, Kind::kGecko, Kind::kChromium};

// Emoji, a flag (two regional indicators), a ZWJ family (three people joined
// by U+200D) and a skin-tone modifier, before, inside and after the selection.
struct SelectionCase {
  const char* name;
  std::u32string text;
  int start;
  int end;
};

const SelectionCase kSelections[] = {
    {"plain", U"hello world", 6, 11},
    {"emoji inside", U"say \U0001F600 hi \U0001F44D!", 4, 10},
    {"emoji before", U"\U0001F600\U0001F600 ab cd", 3, 7},
    {"emoji after", U"ab cd \U0001F600\U0001F600", 0, 5},
    {"flag inside and after", U"go \U0001F1EB\U0001F1EE now \U0001F1EB\U0001F1EE", 3, 9},
    {"zwj family everywhere",
     U"\U0001F468\u200D\U0001F469\u200D\U0001F467 a \U0001F468\u200D\U0001F469\u200D\U0001F467 b "
     U"\U0001F468\u200D\U0001F469\u200D\U0001F467",
     6, 13},
    {"skin tone at both ends", U"x\U0001F44B\U0001F3FDy\U0001F44B\U0001F3FD", 1, 6},
    {"whole text of emoji", U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606", 0, 7},
};

TEST(AtspiTextReading, ReadsSelectionsOfEveryToolkitAsTheRealText) {
  for (Kind kind : kKinds) {
    for (const SelectionCase& c : kSelections) {
      SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.name);
      // Made forwards: the caret ends at the selection's end.
      FakeText element{kind, c.text, c.start, c.end, c.end};
      TextQueries q = element.queries();
      std::u32string_view real(c.text);

      auto selected = readSelectionText(q, toolkitOf(kind));
      ASSERT_TRUE(selected.ok());
      EXPECT_EQ(selected.value, utf8(real.substr(c.start, c.end - c.start)));

      auto whole = readWholeText(q, toolkitOf(kind));
      ASSERT_TRUE(whole.ok());
      EXPECT_EQ(whole.value, utf8(real));

      auto range = readSelectionRange(q, toolkitOf(kind));
      ASSERT_TRUE(range.ok());
      EXPECT_EQ(range.value.location, utf16Units(real.substr(0, c.start)));
      EXPECT_EQ(range.value.length, utf16Units(real.substr(c.start, c.end - c.start)));
    }
  }
}

TEST(AtspiTextReading, WithNothingSelectedTheCaretIsTheRange) {
  const std::u32string text = U"\U0001F600 one \U0001F1EB\U0001F1EE two \U0001F600";
  for (Kind kind : kKinds) {
    for (int caret : {0, 1, 6, 8, static_cast<int>(text.size())}) {
      SCOPED_TRACE(std::string(kindName(kind)) + " caret " + std::to_string(caret));
      FakeText element{kind, text, caret, caret, caret};
      TextQueries q = element.queries();

      auto selected = readSelectionText(q, toolkitOf(kind));
      ASSERT_TRUE(selected.ok());
      EXPECT_EQ(selected.value, "");

      auto range = readSelectionRange(q, toolkitOf(kind));
      ASSERT_TRUE(range.ok());
      EXPECT_EQ(range.value.location, utf16Units(std::u32string_view(text).substr(0, caret)));
      EXPECT_EQ(range.value.length, 0);
    }
  }
}

TEST(AtspiTextReading, GeckoFillersGoOnlyAfterCharactersAboveTheBmp) {
  struct Case {
    std::string padded;
    std::string real;
  };
  const Case cases[] = {
      {"\U0001F600\uFEFF", "\U0001F600"},
      // A U+FEFF of the text itself stays: after a BMP character, at the
      // start, or as the second one after an emoji.
      {"a\uFEFFb", "a\uFEFFb"},
      {"\uFEFF\U0001F600\uFEFF", "\uFEFF\U0001F600"},
      {"\U0001F600\uFEFF\uFEFF", "\U0001F600\uFEFF"},
      {"\U0001F1EB\uFEFF\U0001F1EE\uFEFF!", "\U0001F1EB\U0001F1EE!"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutGeckoFillers(c.padded), c.real) << c.padded;
}

TEST(AtspiTextReading, GeckoSelectionStartingOnAFillerLeavesItOut) {
  // "a😀b" padded is a 😀 FEFF b; a selection from the filler reads "b".
  FakeText element{Kind::kGecko, U"a\U0001F600b", 0, 0, 0};
  TextQueries q = element.queries();
  q.selectionCount = [] { return Fetched<int>{AXError::kSuccess, 1}; };
  q.selection = [](int) { return Fetched<TextSpan>{AXError::kSuccess, {3, 4}}; };
  auto selected = readSelectionText(q, TextToolkit::kGecko);
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(selected.value, "b");
  auto range = readSelectionRange(q, TextToolkit::kGecko);
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(range.value.location, 3);
  EXPECT_EQ(range.value.length, 1);
}

TEST(AtspiTextReading, ChromiumSelectionMadeBackwardsKeepsTheReportedEnd) {
  // The caret sits at the start: nothing proves where the selection really
  // ends, so the short end is not guessed at.
  const std::u32string text = U"ab \U0001F600\U0001F600 cd";
  FakeText element{Kind::kChromium, text, 0, 8, 0};
  auto selected = readSelectionText(element.queries(), TextToolkit::kChromium);
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(selected.value, utf8(std::u32string_view(text).substr(0, 6)));
}

TEST(AtspiTextReading, ChromiumEndMovesOnlyWhenTheCaretProvesIt) {
  // Another toolkit whose caret lies beyond the end: the selection stands.
  const std::u32string text = U"\U0001F600\U0001F600 abc";
  FakeText element{Kind::kGtk3, text, 0, 2, 5};
  auto selected = readSelectionText(element.queries(), TextToolkit::kChromium);
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(selected.value, utf8(U"\U0001F600\U0001F600"));
}

TEST(AtspiTextReading, FailuresOfTheElementAreReported) {
  FakeText element{Kind::kGtk3, U"abc", 0, 2, 2};
  for (AXError error : {AXError::kCannotComplete, AXError::kInvalidUIElement}) {
    TextQueries q = element.queries();
    q.selectionCount = [error] { return Fetched<int>{error, 0}; };
    EXPECT_EQ(readSelectionText(q, TextToolkit::kOther).error, error);
    EXPECT_EQ(readSelectionRange(q, TextToolkit::kOther).error, error);
  }
  // A toolkit without a count of selections is asked for the first one.
  TextQueries q = element.queries();
  q.selectionCount = [] { return Fetched<int>{AXError::kFailure, 0}; };
  auto selected = readSelectionText(q, TextToolkit::kOther);
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(selected.value, "ab");
}

// The window cut from the piece read around the cursor is the one cut from
// the whole text at the cursor the whole-text readers give.
std::string windowFromWholeText(const TextQueries& q, TextToolkit toolkit, std::int64_t radius) {
  auto whole = readWholeText(q, toolkit);
  auto range = readSelectionRange(q, toolkit);
  std::int64_t cursor = range.ok() ? range.value.location : std::numeric_limits<std::int64_t>::max();
  return unicode::utf16CursorWindow(whole.value, cursor, radius);
}

std::string windowFromPiece(const TextQueries& q, TextToolkit toolkit, std::int64_t radius) {
  AXTextExcerpt piece = readTextAroundSelection(q, toolkit, radius);
  EXPECT_EQ(piece.error, AXError::kSuccess);
  std::int64_t cursor = piece.selectionStart.value_or(std::numeric_limits<std::int64_t>::max());
  return unicode::utf16CursorWindow(piece.text, cursor, radius);
}

// Every caret, every selection start and small radii put the window's ends
// on every kind of boundary: inside a surrogate pair, between a base and its
// combining mark, inside a ZWJ sequence or a flag, at Gecko's fillers, at a
// U+FEFF of the text itself, at the text's ends.
TEST(AtspiTextReading, PieceAroundTheCursorGivesTheWholeTextsWindow) {
  const std::u32string documents[] = {
      U"",
      U"a",
      U"\U0001F600",
      U"plain ascii text",
      U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605",
      U"a\U0001F600b\U0001F601cc\U0001F602ddd\U0001F603",
      U"e\u0301e\u0301\u0302 n\u0303 \U0001D400\u0301",
      U"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1EE\U0001F44B\U0001F3FD",
      U"\uFEFF\U0001F600\uFEFF\uFEFFx\uFEFF",
      U"\u65E5\u672C\u8A9E\U00020000\U00020001\u3002",
  };
  for (Kind kind : kKinds) {
    for (const std::u32string& doc : documents) {
      const int length = static_cast<int>(doc.size());
      for (std::int64_t radius : {1, 2, 3, 5}) {
        // Carets everywhere and one beyond the end; selections of 1 and 3.
        for (int at = 0; at <= length + 1; ++at) {
          for (int selected : {0, 1, 3}) {
            if (at + selected > length && selected > 0) continue;
            FakeText element{kind, doc, std::min(at, length), std::min(at + selected, length), at};
            SCOPED_TRACE(std::string(kindName(kind)) + " doc " + utf8(doc) + " radius " +
                         std::to_string(radius) + " at " + std::to_string(at) + " selected " +
                         std::to_string(selected));
            TextQueries q = element.queries();
            EXPECT_EQ(windowFromPiece(q, toolkitOf(kind), radius),
                      windowFromWholeText(q, toolkitOf(kind), radius));
            // The piece holds the text's own characters only, no filler.
            EXPECT_NE(utf8(doc).find(readTextAroundSelection(q, toolkitOf(kind), radius).text),
                      std::string::npos);
          }
        }
      }
    }
  }
}

TEST(AtspiTextReading, PieceIsOnlyTheTextNearTheCursor) {
  std::u32string doc;
  for (int i = 0; i < 5000; ++i) doc += i % 7 == 0 ? U'\U0001F600' : U'a' + static_cast<char32_t>(i % 26);
  for (Kind kind : kKinds) {
    SCOPED_TRACE(kindName(kind));
    FakeText element{kind, doc, 2500, 2500, 2500};
    TextQueries q = element.queries();
    int longest = 0;
    auto read = q.text;
    q.text = [&](int start, int end) {
      longest = std::max(longest, end - start);
      return read(start, end);
    };
    AXTextExcerpt piece = readTextAroundSelection(q, toolkitOf(kind), 800);
    ASSERT_EQ(piece.error, AXError::kSuccess);
    EXPECT_LE(longest, 1605);
    EXPECT_EQ(unicode::utf16CursorWindow(piece.text, *piece.selectionStart, 800),
              windowFromWholeText(element.queries(), toolkitOf(kind), 800));
  }
}

TEST(AtspiTextReading, PieceWithoutCursorIsTheEndOfTheText) {
  FakeText element{Kind::kGtk3, U"one two \U0001F600 three", 0, 0, 0};
  TextQueries q = element.queries();
  q.caret = [] { return Fetched<int>{AXError::kSuccess, -1}; };
  AXTextExcerpt piece = readTextAroundSelection(q, TextToolkit::kOther, 4);
  ASSERT_EQ(piece.error, AXError::kSuccess);
  EXPECT_FALSE(piece.selectionStart.has_value());
  EXPECT_TRUE(piece.text.ends_with("three"));
  EXPECT_EQ(unicode::utf16CursorWindow(piece.text, std::numeric_limits<std::int64_t>::max(), 4), "hree");

  // A failing count or text read is the value's failure.
  q = element.queries();
  q.characterCount = [] { return Fetched<int>{AXError::kCannotComplete, 0}; };
  EXPECT_EQ(readTextAroundSelection(q, TextToolkit::kOther, 4).error, AXError::kCannotComplete);
  q = element.queries();
  q.text = [](int, int) { return Fetched<std::string>{AXError::kInvalidUIElement, {}}; };
  EXPECT_EQ(readTextAroundSelection(q, TextToolkit::kOther, 4).error, AXError::kInvalidUIElement);
}

}  // namespace
}  // namespace tavu::platform::atspi
