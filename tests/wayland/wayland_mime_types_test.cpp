// How pasteboard types become MIME types and back: pure rules, no compositor.
#include "platform/wayland/wayland_mime_types.h"

#include <gtest/gtest.h>

namespace tavu::platform::wayland {
namespace {

SharedBytes shared(std::string_view s) { return SharedBytes::copyOf(s); }

// "type=bytes" per offer, in order.
std::vector<std::string> describe(const std::vector<Representation>& offers) {
  std::vector<std::string> out;
  for (const auto& [type, data] : offers) out.push_back(type + "=" + std::string(data.view()));
  return out;
}

TEST(WaylandMimeTypes, OffersForWrittenRepresentations) {
  struct Case {
    const char* name;
    std::vector<Representation> written;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nothing written offers nothing", {}, {}},
      {"text fans out, markers pass, hint added",
       {{std::string(kPlainTextType), shared("hi")}, {"org.nspasteboard.TransientType", shared("")}},
       {"text/plain;charset=utf-8=hi", "UTF8_STRING=hi", "text/plain=hi", "STRING=hi", "TEXT=hi",
        "org.nspasteboard.TransientType=", "x-kde-passwordManagerHint=secret"}},
      {"an explicit text MIME type keeps its own bytes",
       {{std::string(kPlainTextType), shared("utf8")}, {"text/plain", shared("legacy")}},
       {"text/plain;charset=utf-8=utf8", "UTF8_STRING=utf8", "STRING=utf8", "TEXT=utf8", "text/plain=legacy",
        "x-kde-passwordManagerHint=secret"}},
      {"a saved hint is kept, not doubled",
       {{"image/png", shared("P")}, {"x-kde-passwordManagerHint", shared("other")}},
       {"image/png=P", "x-kde-passwordManagerHint=other"}},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(offersFor(c.written)), c.expected) << c.name;
}

TEST(WaylandMimeTypes, TypesOfAnOffer) {
  struct Case {
    std::vector<std::string> mimeTypes;
    std::vector<std::string> expected;
  };
  const std::string text(kPlainTextType);
  const std::vector<Case> cases = {
      {{}, {}},
      {{"image/png"}, {"image/png"}},
      {{"text/html", "text/plain", "UTF8_STRING"}, {"text/html", text, "text/plain", "UTF8_STRING"}},
      {{"TEXT", "TEXT", ""}, {text, "TEXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(typesForMimeTypes(c.mimeTypes), c.expected);
}

TEST(WaylandMimeTypes, MimeTypesAskedForAType) {
  const std::vector<std::string> offered = {"text/plain", "STRING", "text/plain;charset=utf-8", "image/png"};
  EXPECT_EQ(mimeTypesForType(kPlainTextType, offered),
            (std::vector<std::string>{"text/plain;charset=utf-8", "text/plain", "STRING"}));
  EXPECT_EQ(mimeTypesForType("image/png", offered), std::vector<std::string>{"image/png"});
  EXPECT_TRUE(mimeTypesForType("image/jpeg", offered).empty());
}

}  // namespace
}  // namespace tavu::platform::wayland
