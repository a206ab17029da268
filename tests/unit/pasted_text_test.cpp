// The text a paste writes: the request's text in NFC, short or long (a long
// one is normalised on a thread of its own), and text already in NFC keeps
// the request's memory rather than being copied.
#include "paste/pasted_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavu {
namespace {

// Long enough to be normalised aside.
std::string longText(const std::string& piece) {
  std::string out;
  for (int i = 0; i < 100'000; ++i) out += piece;
  return out;
}

TEST(PastedText, IsTheRequestsTextInNfc) {
  struct Case {
    const char* name;
    std::optional<std::string> requested;
    std::string expected;
  };
  const std::string decomposed = "cafe\u0301 \u1100\u1161 ";  // e + acute, Hangul jamo
  const std::string composed = "caf\u00e9 \uac00 ";
  const Case cases[] = {
      {"absent", std::nullopt, ""},
      {"empty", "", ""},
      {"short, in NFC", composed, composed},
      {"short, decomposed", decomposed, composed},
      {"long, in NFC", longText(composed), longText(composed)},
      {"long, decomposed", longText(decomposed), longText(composed)},
  };
  for (const Case& c : cases) {
    PastedText text(c.requested);
    // Compared whole, not printed: a megabyte of text says nothing.
    EXPECT_TRUE(text.get().view() == c.expected) << c.name;
    EXPECT_TRUE(text.get().view() == c.expected) << c.name << ", asked again";
  }
}

TEST(PastedText, TextInNfcIsNotCopied) {
  for (std::string requested : {std::string(300, 'a'), longText("dictated words ")}) {
    const char* bytes = requested.data();
    PastedText text(std::move(requested));
    EXPECT_EQ(static_cast<const void*>(text.get().data()), static_cast<const void*>(bytes));
  }
}

}  // namespace
}  // namespace tavu
