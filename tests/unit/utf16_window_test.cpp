#include "unicode/utf16_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavu::unicode {
namespace {

const std::string kEmoji = "\U0001F600";  // two UTF-16 units

std::string repeat(const std::string& s, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += s;
  return out;
}

// Units [from, to) of a text of single-unit characters with different
// encoding lengths, so that a byte-offset mistake shows: a, U+00E9, U+20AC, a, ...
std::string mixedSingleUnitText(std::int64_t from, std::int64_t to) {
  static const std::string kCycle[] = {"a", "\u00E9", "\u20AC"};
  std::string out;
  for (std::int64_t i = from; i < to; ++i) out += kCycle[i % 3];
  return out;
}

std::string mixedSingleUnitText(std::int64_t units) { return mixedSingleUnitText(0, units); }

TEST(Utf16Window, Length) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("\u00E9\u20AC"), 2u);
  EXPECT_EQ(utf16Length(kEmoji), 2u);
  EXPECT_EQ(utf16Length(repeat("ab\u00E9\U0001F468\u200D\U0001F469", 1000)), 8000u);
  EXPECT_EQ(utf16Length("a\xF0\x9F\x98"), 2u);  // a truncated emoji is one U+FFFD
}

TEST(Utf16Window, UnitRanges) {
  // "a😀b😀c" occupies units a:0 😀:1-2 b:3 😀:4-5 c:6.
  const std::string text = "a" + kEmoji + "b" + kEmoji + "c";
  struct Case {
    std::int64_t start;
    std::int64_t end;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, 7, text},         {-5, 100, text},
      {0, 1, "a"},          {0, 2, "a"},                 // end splits the pair: drop its first half
      {0, 3, "a" + kEmoji}, {2, 7, "b" + kEmoji + "c"},  // start splits the pair: drop its second half
      {2, 5, "b"},                                       // both ends split a pair
      {1, 3, kEmoji},       {2, 3, ""},                  // only half a pair
      {3, 3, ""},           {5, 3, ""},
      {7, 9, ""},           {100, 200, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16Window(text, c.start, c.end), c.expected) << "[" << c.start << ", " << c.end << ")";
  }
}

// Long texts cross the block-wise fast path at every alignment.
TEST(Utf16Window, LongTextsAtManyOffsets) {
  constexpr std::int64_t kUnits = 900;
  const std::string single = mixedSingleUnitText(kUnits);
  const std::string pairs = repeat("x" + kEmoji, kUnits / 3);  // x at unit 3k, the emoji at 3k+1 and 3k+2
  for (std::int64_t start = 0; start < kUnits; start += 7) {
    for (std::int64_t end = start; end <= kUnits + 10; end += 13) {
      ASSERT_EQ(utf16Window(single, start, end), mixedSingleUnitText(start, std::min(end, kUnits)))
          << start << ".." << end;
      std::string expected;
      for (std::int64_t unit = 0; unit < kUnits; unit += 3) {
        if (unit >= start && unit + 1 <= end) expected += "x";
        if (unit + 1 >= start && unit + 3 <= end) expected += kEmoji;
      }
      ASSERT_EQ(utf16Window(pairs, start, end), expected) << start << ".." << end;
    }
  }
}

TEST(Utf16Window, CursorWindows) {
  const std::string ascii5000 = mixedSingleUnitText(5000);
  struct Case {
    const char* name;
    const std::string& text;
    std::int64_t cursor;
    std::int64_t from;
    std::int64_t to;
  };
  const std::string short300 = mixedSingleUnitText(300);
  const std::vector<Case> cases = {
      {"middle", ascii5000, 3000, 2200, 3800},
      {"near the start", ascii5000, 100, 0, 900},
      {"at the end of a short value", short300, 300, 0, 300},
      {"beyond the end", ascii5000, 9000, 4200, 5000},
      {"negative", ascii5000, -1, 0, 800},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16CursorWindow(c.text, c.cursor, 800), utf16Window(c.text, c.from, c.to)) << c.name;
    EXPECT_EQ(utf16Length(utf16CursorWindow(c.text, c.cursor, 800)), static_cast<std::size_t>(c.to - c.from))
        << c.name;
  }
}

TEST(Utf16Window, ThousandEmojiWithTheCursorAfterTheFiveHundredth) {
  const std::string text = repeat(kEmoji, 1000);
  EXPECT_EQ(utf16CursorWindow(text, 1000, 800), repeat(kEmoji, 800));
  // A cursor inside a pair cuts both ends inside pairs: each half is dropped.
  EXPECT_EQ(utf16CursorWindow(text, 1001, 800), repeat(kEmoji, 799));
}

TEST(Utf16Window, IllFormedInputComesOutRepaired) {
  const std::string text =
      "ab\xFF"
      "cd";
  EXPECT_EQ(utf16Window(text, 1, 4),
            "b\uFFFD"
            "c");
}

}  // namespace
}  // namespace tavu::unicode
