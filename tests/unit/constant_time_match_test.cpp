#include "wire/constant_time_match.h"

#include <gtest/gtest.h>

namespace tavu {
namespace {

TEST(ConstantTimeMatch, ComparesBytes) {
  struct Case {
    std::string a, b;
    bool match;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", true},
      {"X123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcdeX", "0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef", false},
      {"", "a", false},
      {"", "", true},
      {"SECRET", "secret", false},
      {"\xC3\xA9", "e\xCC\x81", false},  // precomposed vs decomposed
  };
  for (const auto& c : cases) EXPECT_EQ(constantTimeMatch(c.a, c.b), c.match) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace tavu
