#include "unicode/graphemes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/unicode_test_data.h"
#include "unicode/utf8.h"

namespace tavu::unicode {
namespace {

// One line of GraphemeBreakTest.txt: "÷ 0020 × 0308 ÷ 0020 ÷" as its clusters.
std::vector<std::string> expectedClusters(const std::string& line) {
  std::vector<std::string> clusters;
  std::istringstream in(line);
  bool breakBefore = true;
  for (std::string token; in >> token;) {
    if (token == "\u00F7" || token == "\u00D7") {
      breakBefore = token == "\u00F7";
      continue;
    }
    if (breakBefore || clusters.empty()) clusters.emplace_back();
    clusters.back() += testdata::utf8FromHexList(token);
  }
  return clusters;
}

TEST(Graphemes, AgreesWithEveryLineOfGraphemeBreakTest) {
  const auto contents = testdata::readUnicodeDataFile("auxiliary/GraphemeBreakTest.txt");
  if (!contents) GTEST_SKIP() << "GraphemeBreakTest.txt not installed (Debian package unicode-data)";

  const std::vector<std::string> lines = testdata::dataLines(*contents);
  int tested = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> clusters = expectedClusters(lines[n]);
    if (clusters.empty()) continue;
    ++tested;
    std::string text;
    for (const auto& c : clusters) text += c;
    std::string prefix;
    for (std::size_t k = 0; k <= clusters.size(); ++k) {
      ASSERT_EQ(truncateGraphemes(text, k), prefix) << "line " << n + 1 << ", " << k << " clusters";
      if (k < clusters.size()) prefix += clusters[k];
    }
    ASSERT_EQ(truncateGraphemes(text, clusters.size() + 1), text) << "line " << n + 1;
  }
  EXPECT_GT(tested, 500);
}

std::string repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

struct ClusterCase {
  const char* name;
  std::string cluster;  // one user-perceived character
};

// Text of 2000 such clusters with 500 more after them is cut after the 2000th.
TEST(Graphemes, CutsAfterTheLimitNeverInsideACluster) {
  const std::vector<ClusterCase> cases = {
      {"ascii", "a"},
      {"crlf", "\r\n"},
      {"family zwj sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"},
      {"skin tone", "\U0001F44D\U0001F3FD"},
      {"zwj with skin tones", "\U0001F9D1\U0001F3FB\u200D\U0001F91D\u200D\U0001F9D1\U0001F3FF"},
      {"flag", "\U0001F1EB\U0001F1EE"},
      {"keycap", "#\uFE0F\u20E3"},
      {"hangul jamo", "\u1100\u1161\u11A8"},
      {"hangul syllable with trailing jamo", "\uAC00\u11A8"},
      {"combining marks", "e\u0301\u0323"},
      {"prepend", "\u0600a"},
      {"spacing mark", "\u0915\u093F"},
      {"malayalam vowel sign", "\u0D15\u0D4A"},
  };
  for (const auto& c : cases) {
    const std::string kept = repeat(c.cluster, 2000);
    EXPECT_EQ(truncateGraphemes(kept + repeat(c.cluster, 500), 2000), kept) << c.name;
    EXPECT_EQ(graphemePrefixLength(kept, 2000), kept.size()) << c.name;
    EXPECT_EQ(truncateGraphemes(kept, 1999).size(), kept.size() - c.cluster.size()) << c.name;
  }
}

TEST(Graphemes, FlagsPairUpAcrossALongRunOfRegionalIndicators) {
  const std::string fi = "\U0001F1EB\U0001F1EE";
  // Seven indicators: three flags and a lone one; the pairing must not drift.
  const std::string text = "x" + fi + fi + fi + "\U0001F1EB" + "y";
  EXPECT_EQ(truncateGraphemes(text, 3), "x" + fi + fi);
  EXPECT_EQ(truncateGraphemes(text, 5), "x" + fi + fi + fi + "\U0001F1EB");
}

TEST(Graphemes, AsciiNextToMarksAndControls) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", 5, ""},
      {"abc", 0, ""},
      {"abc", 3, "abc"},
      {"ab\r\ncd", 3, "ab\r\n"},
      {"ab\r\ncd", 2, "ab"},
      {"\r\r\n", 1, "\r"},
      {"ae\u0301b", 2, "ae\u0301"},                    // a mark after ASCII joins it
      {"\u00E9\u0301x", 1, "\u00E9\u0301"},            // ASCII after a mark starts a cluster
      {"\u0600\u0600ab", 1, "\u0600\u0600a"},          // prepended marks hold on to ASCII
      {"a\u200D\U0001F600b", 2, "a\u200D\U0001F600"},  // a joiner after a letter joins no emoji
      {"\U0001F600\u200Da", 1, "\U0001F600\u200D"},
      {"\r\u0301", 1, "\r"},  // a control takes no marks
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncateGraphemes(c.text, c.limit), c.expected) << "limit " << c.limit;
  }
}

TEST(Graphemes, IllFormedBytesCountAsOneCharacterAndAreKept) {
  const std::string text =
      "a\xE2\x82"
      "b\xFF\xC3\xA9";
  EXPECT_EQ(truncateGraphemes(text, 2), "a\xE2\x82");
  EXPECT_EQ(truncateGraphemes(text, 4),
            "a\xE2\x82"
            "b\xFF");
  EXPECT_EQ(truncateGraphemes(text, 9), text);
}

}  // namespace
}  // namespace tavu::unicode
