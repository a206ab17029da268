#include "unicode/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unicode/utf16_window.h"

namespace tavu::unicode {
namespace {

const std::string kFFFD = "\uFFFD";

// Accessibility offsets in characters turned into UTF-16 units.
TEST(Utf8, LeadingCodePointsMeasureInUtf16Units) {
  struct Case {
    const char* text;
    std::int64_t codePoints;
    std::size_t units;
  };
  const Case cases[] = {
      {"", 0, 0},    {"", 3, 0},        {"abc", 0, 0},        {"abc", 2, 2},  {"abc", 9, 3},
      {"ä😀b", 1, 1}, {"ä😀b", 2, 3},     {"ä😀b", 3, 4},        {"😀😀", 1, 2},   {"日本", 2, 2},
      {"🇫🇮", 2, 4},  {"e\u0301", 2, 2}, {"\U0010FFFF", 1, 2}, {"abc", -1, 0}, {"\xF0\x9F\x98z", 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16Length(leadingCodePoints(c.text, c.codePoints)), c.units) << c.text << " " << c.codePoints;
  }
}

struct SanitizeCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Utf8, SanitizeReplacesEachMaximalSubpart) {
  const std::vector<SanitizeCase> cases = {
      {"empty", "", ""},
      {"ascii", "plain text\n", "plain text\n"},
      {"all lengths", "a\u00E9\u20AC\U0001F600", "a\u00E9\u20AC\U0001F600"},
      {"highest scalar", "\U0010FFFF", "\U0010FFFF"},
      {"last before surrogates", "\uD7FF", "\uD7FF"},
      {"first after surrogates", "\uE000", "\uE000"},
      {"lone continuation", "a\x80z", "a" + kFFFD + "z"},
      {"two continuations", "\x80\xBF", kFFFD + kFFFD},
      {"truncated two-byte at end", "a\xC3", "a" + kFFFD},
      {"truncated three-byte", "\xE2\x82z", kFFFD + "z"},
      {"truncated four-byte", "\xF0\x9F\x98z", kFFFD + "z"},
      {"lead then lead", "\xE2\xC3\xA9", kFFFD + "\u00E9"},
      {"overlong C0 80", "\xC0\x80", kFFFD + kFFFD},
      {"overlong C1 BF", "\xC1\xBF", kFFFD + kFFFD},
      {"overlong E0 80 80", "\xE0\x80\x80", kFFFD + kFFFD + kFFFD},
      {"overlong F0 80 80 80", "\xF0\x80\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"surrogate ED A0 80", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
      {"surrogate pair in UTF-8", "\xED\xA0\xBD\xED\xB8\x80",
       std::string() + kFFFD + kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"F5 lead", "\xF5\x80", kFFFD + kFFFD},
      {"FF byte",
       "a\xFF"
       "b",
       "a" + kFFFD + "b"},
      {"invalid after long ascii", std::string(37, 'x') + "\xFE", std::string(37, 'x') + kFFFD},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitizeUtf8(c.input), c.expected) << c.name;
    EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected) << c.name;
    EXPECT_TRUE(isValidUtf8(sanitizeUtf8(c.input))) << c.name;
  }
}

bool decodesCleanly(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decodeUtf8(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

// isValidUtf8 (a vectorised validator) and decodeUtf8 (the repair path) must
// agree on every short sequence of boundary bytes, also inside a longer text
// where the vector code runs and across its 64-byte blocks.
TEST(Utf8, ValidatorAgreesWithDecoderOnAllShortSequences) {
  const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  constexpr std::size_t kCount = sizeof kBytes;
  for (std::size_t length = 1; length <= 4; ++length) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < length; ++i) combinations *= kCount;
    for (std::size_t n = 0; n < combinations; ++n) {
      std::string sequence;
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= kCount) {
        sequence.push_back(static_cast<char>(kBytes[rest % kCount]));
      }
      const bool expected = decodesCleanly(sequence);
      ASSERT_EQ(isValidUtf8(sequence), expected) << testing::PrintToString(sequence);
      const std::string padded = std::string(62, 'x') + sequence + std::string(70, 'y');
      ASSERT_EQ(isValidUtf8(padded), expected) << testing::PrintToString(sequence);
    }
  }
}

TEST(Utf8, DecodeGivesCodePointAndLength) {
  const std::string text = "a\u00E9\u20AC\U0001F600\xE2\x82";
  const std::vector<DecodedChar> expected = {
      {U'a', 1, true}, {0xE9, 2, true}, {0x20AC, 3, true}, {0x1F600, 4, true}, {0xFFFD, 2, false}};
  std::size_t pos = 0;
  for (const auto& e : expected) {
    const DecodedChar c = decodeUtf8(text, pos);
    EXPECT_EQ(c.codePoint, e.codePoint) << "at " << pos;
    EXPECT_EQ(c.length, e.length) << "at " << pos;
    EXPECT_EQ(c.valid, e.valid) << "at " << pos;
    pos += c.length;
  }
  EXPECT_EQ(pos, text.size());
}

TEST(Utf8, AppendEncodesEveryLength) {
  std::string out;
  for (const char32_t cp :
       {U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    appendUtf8(out, cp);
  }
  EXPECT_EQ(out, "\x7F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF");
}

TEST(Utf8, AsciiPrefixLength) {
  EXPECT_EQ(asciiPrefixLength(""), 0u);
  EXPECT_EQ(asciiPrefixLength("0123456789abcdef"), 16u);
  EXPECT_EQ(asciiPrefixLength("0123456789\u00E9"), 10u);
  EXPECT_EQ(asciiPrefixLength("0123\x80"), 4u);
}

}  // namespace
}  // namespace tavu::unicode
