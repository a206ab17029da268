// The mapping between pasteboard types and X selection targets.
#include "platform/x11/x11_selection_types.h"

#include <gtest/gtest.h>

namespace tavu::platform::x11 {
namespace {

using Names = std::vector<std::string>;
const std::string kText(kPlainTextType);

SharedBytes bytes(std::string_view s) { return std::make_shared<const Bytes>(s.begin(), s.end()); }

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
  EXPECT_EQ(*served[served.size() - 2].data, (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
  EXPECT_EQ(*served.back().data, (Bytes{'1'}));
  EXPECT_TRUE(servedTargetsFor({}).empty());
}

TEST(X11SelectionTypes, OwnerTargetsBecomePasteboardTypes) {
  struct Case {
    Names targets;
    Names types;
  };
  for (const Case& c : std::vector<Case>{
           {{"TARGETS", "MULTIPLE", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT", "text/html"},
            {kText, "text/html"}},
           {{"text/html", "text/plain;charset=utf-8", "SAVE_TARGETS", "PIXMAP"}, {"text/html", kText}},
           {{"TEXT", "COMPOUND_TEXT"}, {"COMPOUND_TEXT"}},  // TEXT alone names no encoding
           {{"image/png", "DELETE", "INSERT_SELECTION", "", "org.nspasteboard.TransientType"},
            {"image/png", "org.nspasteboard.TransientType"}},
       }) {
    EXPECT_EQ(typesForTargets(c.targets), c.types) << c.targets.front();
  }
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
                                         {"കൊച്ചി", "കൊച്ചി"},  // does not fit: unchanged
                                         {"€", "€"}}) {
    Bytes out = *utf8ToStringTarget(bytes(c.stored));
    EXPECT_EQ(std::string(out.begin(), out.end()), c.asString) << c.stored;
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
