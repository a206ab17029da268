#include "unicode/whitespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavu::unicode {
namespace {

TEST(Whitespace, BlankTexts) {
  struct Case {
    const char* name;
    std::string text;
    bool blank;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"spaces", "  ", true},
      {"tab and line breaks", "\t\n\v\f\r", true},
      {"next line U+0085", "\u0085", true},
      {"no-break space U+00A0", "\u00A0", true},
      {"ogham space mark U+1680", "\u1680", true},
      {"em space U+2003", "\u2003", true},
      {"narrow no-break space U+202F", "\u202F", true},
      {"ideographic space U+3000", "\u3000", true},
      {"line separator U+2028", "\u2028", true},
      {"paragraph separator U+2029", "\u2029", true},
      {"mixed set", " \r\n\u00A0\u2028\t", true},
      {"word in spaces", "  word  ", false},
      {"zero width space U+200B", "\u200B", false},
      {"byte order mark U+FEFF", "\uFEFF", false},
      {"mongolian vowel separator U+180E", "\u180E", false},
      {"information separator U+001F", "\x1F", false},
      {"nul", std::string(1, '\0'), false},
      {"combining mark after space", " \u0301", false},
      {"ill-formed byte", " \xA0 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBlank(c.text), c.blank) << c.name;
}

}  // namespace
}  // namespace tavu::unicode
