// The mapping between pasteboard types and X selection targets.
#include "platform/x11/x11_selection_types.h"

#include <gtest/gtest.h>

namespace tavu::platform::x11 {
namespace {

using Names = std::vector<std::string>;
const std::string kText(kPlainTextType);

SharedBytes bytes(std::string_view s) { return SharedBytes::copyOf(s); }

TEST(X11SelectionTypes, PlainTextFansOutAndEveryItemCarriesThePasswordHint) {
  auto served =
      servedTargetsFor({{kText, bytes("hi")}, {"image/png", bytes("png")}, {"TARGETS", bytes("x")}});
  Names targets, types;
  for (const auto& t : served) {
    targets.push_back(t.target);
    types.push_back(t.type);
  }
  EXPECT_EQ(targets, (Names{"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "image/png",
                            "x-kde-passwordManagerHint", "application/x-copyq-hidden"}));
  EXPECT_EQ(types, (Names{"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "UTF8_STRING", "image/png",
                          "x-kde-passwordManagerHint", "application/x-copyq-hidden"}));
  EXPECT_EQ(served[served.size() - 2].data.view(), "secret");
  EXPECT_EQ(served.back().data.view(), "1");
  EXPECT_TRUE(servedTargetsFor({}).empty());
}

// Every text target serves the written bytes themselves, not a copy; STRING
// is left to be encoded as ISO 8859-1 when asked for; and a target the item
// holds under its own name (a saved STRING of another owner) wins over the
// one made from the text and is served as it came.
TEST(X11SelectionTypes, PlainTextTargetsShareTheTextAndNeverOverrideAnOwnTarget) {
  struct Case {
    std::vector<Representation> item;
    Names targets;
    bool stringFromText;  // STRING encodes the text, else serves the owner's bytes
  };
  const Case cases[] = {
      {{{kText, bytes("caf\u00e9")}}, {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"}, true},
      {{{kText, bytes("caf\u00e9")}, {"STRING", bytes("owner's \xe9")}},
       {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING"},
       false},
  };
  for (const Case& c : cases) {
    const SharedBytes& text = c.item.front().second;
    Names targets;
    for (const auto& t : servedTargetsFor(c.item)) {
      if (t.target == kPasswordManagerHint || t.target == kCopyqHiddenHint) continue;
      targets.push_back(t.target);
      const bool fromText = t.target != "STRING" || c.stringFromText;
      EXPECT_EQ(t.data.sharesBufferWith(text), fromText) << t.target;
      const TargetEncoding expected =
          t.target == "STRING" && fromText ? TargetEncoding::kLatin1 : TargetEncoding::kAsHeld;
      EXPECT_EQ(t.encoding, expected) << t.target;
    }
    EXPECT_EQ(targets, c.targets);
  }
}

// A saved target keeps its reply's property type and format through its
// pasteboard type name, and is served with them again.
TEST(X11SelectionTypes, SavedTargetsKeepTheirTypeAndFormat) {
  const TargetSpec specs[] = {
      {"image/png", "image/png", 8},
      {"text/html", "UTF8_STRING", 8},
      {"application/x-counts", "INTEGER", 32},
      {"x-special/sixteen", "x-special/sixteen", 16},
      {"text/plain;charset=utf-8", "text/plain;charset=utf-8", 8},
  };
  for (const TargetSpec& spec : specs) {
    std::string name = savedTypeName(spec);
    EXPECT_EQ(parseSavedTypeName(name), spec) << spec.target;
    EXPECT_EQ(name == spec.target, spec.type == spec.target && spec.format == 8) << spec.target;
    auto served = servedTargetsFor({{name, bytes("data")}});
    ASSERT_EQ(served.size(), 3u);  // and the two hints for clipboard managers
    EXPECT_EQ(served[0].target, spec.target);
    EXPECT_EQ(served[0].type, spec.type);
    EXPECT_EQ(served[0].format, spec.format);
  }
  EXPECT_FALSE(isDataTarget("TARGETS"));
  EXPECT_FALSE(isDataTarget("PIXMAP"));
  EXPECT_TRUE(isDataTarget("COMPOUND_TEXT"));
}

TEST(X11SelectionTypes, TextIsReadFromTheBestTargetOffered) {
  EXPECT_EQ(targetsForType(kText, {"STRING", "text/plain;charset=utf-8", "UTF8_STRING"}),
            (Names{"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}));
  EXPECT_EQ(targetsForType(kText, {"TEXT"}), Names{});
  EXPECT_EQ(targetsForType("image/png", {"image/png"}), Names{"image/png"});
  EXPECT_EQ(targetsForType("image/gif", {"image/png"}), Names{});
}

TEST(X11SelectionTypes, StringTargetEncodings) {
  struct Case {
    std::string stored;  // UTF-8
    std::string asString;
  };
  for (const Case& c : std::vector<Case>{{"plain", "plain"},
                                         {"café ÿ", "caf\xe9 \xff"},
                                         {"long ASCII run, then é", "long ASCII run, then \xe9"},
                                         {"é, then ✓ after", "-"},
                                         {"കൊച്ചി", "-"},  // does not fit: no STRING
                                         {"€", "-"},
                                         {"\xff", "-"}}) {  // not UTF-8 at all
    const SharedBytes text = bytes(c.stored);
    std::optional<SharedBytes> out = utf8ToStringTarget(text);
    EXPECT_EQ(out ? std::string(out->view()) : "-", c.asString) << c.stored;
    EXPECT_EQ(fitsStringTarget(c.stored), out.has_value()) << c.stored;
    // ASCII is the same bytes either way: served as they are, not copied.
    if (c.stored == "plain") {
      EXPECT_TRUE(out->sharesBufferWith(text));
    }
  }
  for (const Case& c : std::vector<Case>{{"plain", "plain"},
                                         {"caf\xe9", "café"},  // Latin-1
                                         {"café", "café"},     // UTF-8 already
                                         {"\xc3", "Ã"},        // truncated UTF-8: Latin-1
                                         {"\xed\xa0\x80", "í\xc2\xa0\xc2\x80"}}) {  // surrogate: Latin-1
    Bytes out = stringTargetToUtf8(Bytes(c.stored.begin(), c.stored.end()));
    EXPECT_EQ(std::string(out.begin(), out.end()), c.asString) << c.stored;
  }
}

}  // namespace
}  // namespace tavu::platform::x11
