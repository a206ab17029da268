#include "unicode/normalize.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/unit/unicode_test_data.h"
#include "unicode/utf8.h"

namespace tavu::unicode {
namespace {

struct NormalizationLine {
  std::size_t number = 0;
  bool singleCharacterSection = false;  // the file's @Part1: one listed code point per line
  std::array<std::string, 5> columns;   // c1..c5 as UTF-8
};

std::vector<NormalizationLine> parseNormalizationTest(const std::string& contents) {
  std::vector<NormalizationLine> parsed;
  const std::vector<std::string> lines = testdata::dataLines(contents);
  bool singleCharacterSection = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].rfind("@Part", 0) == 0) {
      singleCharacterSection = lines[n].rfind("@Part1", 0) == 0;
      continue;
    }
    std::istringstream in(lines[n]);
    NormalizationLine line{n + 1, singleCharacterSection, {}};
    std::size_t column = 0;
    for (std::string field; column < 5 && std::getline(in, field, ';'); ++column) {
      line.columns[column] = testdata::utf8FromHexList(field);
    }
    if (column == 5) parsed.push_back(std::move(line));
  }
  return parsed;
}

// The library's own whole-text conversion, the reference for ours.
std::string libraryNFC(const std::string& text) {
  utf8proc_uint8_t* mapped = nullptr;
  auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                             static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                             static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  std::string out = length < 0 ? "<failed>" : std::string(reinterpret_cast<char*>(mapped), length);
  std::free(mapped);
  return out;
}

std::string codePointsOf(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", c);
    out += hex;
  }
  return out;
}

// The quick check and the segment-by-segment normaliser against the library
// on random mixes of the code points where they could go wrong: starters that
// compose, marks in and out of order, singletons, exclusions, non-starter
// decompositions, Hangul jamo and syllables, vowel signs that compose, each
// length of UTF-8 among them. Short texts, and long ones with runs of ASCII
// between, so that every code point lands at every offset of the blocks of
// bytes the scan takes at a time, and one mark may end a block while the next
// starts another.
TEST(NormalizeNFC, MatchesTheLibraryOnRandomMixes) {
  const char32_t alphabet[] = {
      'a',    'e',    ' ',    0x00E9,  0x0301,  0x0300,  0x0323,  0x0327,  0x0308,  0x0344, 0x0340, 0x0345,
      0x0387, 0x0483, 0x05B0, 0x05B4,  0x0419,  0x0439,  0x212B,  0x0958,  0x093C,  0x0915, 0x094D, 0x0F73,
      0x1100, 0x1161, 0x11A8, 0x11C3,  0xAC00,  0xAC01,  0x0D46,  0x0D3E,  0x0D4A,  0x0BC6, 0x0BBE, 0x304B,
      0x3099, 0x302A, 0x1E0B, 0x1F00,  0x4E00,  0xF900,  0x1F44D, 0x1F3FD, 0x0041,  0x030A, 0x00C5, 0x1EA0,
      0x0302, 0x0CC6, 0x0CD5, 0x1D15E, 0x1D165, 0x1D16D, 0x110B9, 0x110BA, 0x2F800,
  };
  struct Regime {
    int maxCodePoints;
    int asciiRunOneIn;  // how often an ASCII run of up to 70 bytes comes instead of a code point (0: never)
    int rounds;
  };
  const Regime regimes[] = {{25, 0, 30000}, {300, 8, 3000}};
  std::mt19937 random(15);
  for (const Regime& regime : regimes) {
    for (int round = 0; round < regime.rounds; ++round) {
      std::string text;
      for (int n = static_cast<int>(random() % regime.maxCodePoints); n > 0; --n) {
        if (regime.asciiRunOneIn != 0 && random() % regime.asciiRunOneIn == 0) {
          text.append(random() % 70 + 1, 'x');
        } else {
          appendUtf8(text, alphabet[random() % std::size(alphabet)]);
        }
      }
      const std::string expected = libraryNFC(text);
      ASSERT_EQ(toNFC(text), expected) << codePointsOf(text);
      ASSERT_EQ(isNFC(text), text == expected) << codePointsOf(text);
      // Its NFC, which has no stop for the normaliser, is seen as such.
      ASSERT_TRUE(isNFC(expected)) << codePointsOf(text);
    }
  }
}

// One thing to normalise in a text of stable fillers, at every offset up to
// a few blocks of bytes from the start and from the end: none is missed where
// the bytes are taken many at a time or where the last few are taken alone.
TEST(NormalizeNFC, FindsWhatToNormaliseAtEveryOffset) {
  const std::string fillers[] = {"x", "\u0439", "\u4E00", "\U0001F44D"};
  const std::string needles[] = {
      "e\u0301",             // composes
      "\u0387",              // two-byte singleton
      "\u212B",              // three-byte singleton
      "\U0001D15E",          // four-byte decomposition excluded from composition
      "a\u0301\u0323",       // marks out of order
      "\u0915\u094D\u093C",  // three-byte marks out of order
  };
  for (const std::string& filler : fillers) {
    for (const std::string& needle : needles) {
      for (std::size_t before = 0; before < 150; ++before) {
        for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{70}}) {
          std::string text;
          for (std::size_t i = 0; i < before; ++i) text += filler;
          text += needle;
          for (std::size_t i = 0; i < after; ++i) text += filler;
          const std::string expected = libraryNFC(text);
          ASSERT_NE(expected, text) << codePointsOf(text);
          ASSERT_EQ(toNFC(text), expected) << codePointsOf(text);
          ASSERT_FALSE(isNFC(text)) << codePointsOf(text);
        }
      }
    }
  }
}

class NormalizationTestFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto contents = testdata::readUnicodeDataFile("NormalizationTest.txt");
    if (!contents) GTEST_SKIP() << "NormalizationTest.txt not installed (Debian package unicode-data)";
    lines_ = parseNormalizationTest(*contents);
    ASSERT_GT(lines_.size(), 10000u);
  }
  std::vector<NormalizationLine> lines_;
};

// c2 == NFC(c1) == NFC(c2) == NFC(c3) and c4 == NFC(c4) == NFC(c5).
TEST_F(NormalizationTestFile, AgreesWithEveryLineForNFC) {
  for (const auto& line : lines_) {
    const auto& [c1, c2, c3, c4, c5] = line.columns;
    ASSERT_EQ(toNFC(c1), c2) << "line " << line.number << ", c1";
    ASSERT_EQ(toNFC(c2), c2) << "line " << line.number << ", c2";
    ASSERT_EQ(toNFC(c3), c2) << "line " << line.number << ", c3";
    ASSERT_EQ(toNFC(c4), c4) << "line " << line.number << ", c4";
    ASSERT_EQ(toNFC(c5), c4) << "line " << line.number << ", c5";
    ASSERT_TRUE(canonicallyEqual(c1, c3)) << "line " << line.number;
    ASSERT_EQ(isNFC(c1), c1 == c2) << "line " << line.number << ", c1";
    ASSERT_EQ(isNFC(c3), c3 == c2) << "line " << line.number << ", c3";
    ASSERT_TRUE(isNFC(c2)) << "line " << line.number << ", c2";
  }
}

// Every code point that the file does not list as a single character is its own NFC.
TEST_F(NormalizationTestFile, LeavesEveryUnlistedCharacterUnchanged) {
  std::unordered_set<std::string> listed;
  for (const auto& line : lines_) {
    if (line.singleCharacterSection) listed.insert(line.columns[0]);
  }
  ASSERT_GT(listed.size(), 1000u);
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    appendUtf8(text, cp);
    if (listed.count(text) != 0) continue;
    ASSERT_EQ(toNFC(text), text) << "U+" << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Normalize, ComposesReordersAndRepairs) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ascii", "HeyTavu self-test", "HeyTavu self-test"},
      {"latin-1 already composed", "\u00C5ngstr\u00F6m", "\u00C5ngstr\u00F6m"},
      {"decomposed", "A\u030Angstro\u0308m", "\u00C5ngstr\u00F6m"},
      {"singleton", "\u212B", "\u00C5"},
      {"marks reordered", "a\u0301\u0323", "\u1EA1\u0301"},
      {"hangul jamo", "\u1100\u1161\u11A8", "\uAC01"},
      // U+11A7 is no trailing consonant: it stays (utf8proc drops it).
      {"hangul filler after a syllable", "\uAC00\u11A7", "\uAC00\u11A7"},
      {"hangul filler after jamo", "\u1100\u1161\u11A7", "\uAC00\u11A7"},
      {"malayalam two-part vowel", "\u0D15\u0D46\u0D3E", "\u0D15\u0D4A"},
      {"ill-formed bytes",
       "\xFF"
       "e\u0301\xE2\x82",
       "\uFFFD\u00E9\uFFFD"},
      {"embedded nul", std::string("a\0e\u0301", 5), std::string("a\0\u00E9", 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toNFC(c.input), c.expected) << c.name;
    EXPECT_EQ(isNFC(c.input), c.input == c.expected) << c.name;
  }
}

TEST(Normalize, CanonicalEquality) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const std::string selfTestText = "\u0D15\u0D4A\u0D1A\u0D4D\u0D1A\u0D3F HeyTavu self-test";
  const std::string decomposed = "\u0D15\u0D46\u0D3E\u0D1A\u0D4D\u0D1A\u0D3F HeyTavu self-test";
  const std::vector<Case> cases = {
      {selfTestText, selfTestText, true},
      {selfTestText, decomposed, true},
      {"\u00E9", "e\u0301", true},
      {"a\u0301\u0323", "a\u0323\u0301", true},
      {"\u00E9", "e", false},
      {"\u00C5", "\u212B", true},
      {"\uFB01", "fi", false},  // compatibility, not canonical
      {"\xFF", "\xFE", false},  // both repair to U+FFFD, yet differ
      {"\xFF", "\uFFFD", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace tavu::unicode
