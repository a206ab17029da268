// The plain C++ parts of the macOS backend, which run on any host.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/macos/mac_ax_range.h"
#include "platform/macos/mac_dispatch_delay.h"
#include "platform/macos/mac_tap_events.h"
#include "platform/macos/mac_text_excerpt.h"
#include "platform/macos/mac_utf16.h"
#include "unicode/utf16_window.h"

namespace tavu::platform::macos {
namespace {

constexpr std::uint64_t bit(std::uint32_t type) { return std::uint64_t{1} << type; }

TEST(MacTapEvents, DeliversMaskedTypesAndAlwaysTheTapDisabledNotices) {
  const std::uint64_t keys = bit(10) | bit(11) | bit(12);
  struct Case {
    std::uint32_t cgType;
    std::uint64_t mask;
    std::optional<EventType> expected;
  };
  const Case cases[] = {
      {10, keys, EventType::kKeyDown},
      {11, keys, EventType::kKeyUp},
      {12, keys, EventType::kFlagsChanged},
      {1, keys, std::nullopt},  // a mouse-down the mask left out
      {1, keys | bit(1), EventType::kLeftMouseDown},
      {25, bit(25), EventType::kOtherMouseDown},
      {0xFFFFFFFE, 0, EventType::kTapDisabledByTimeout},
      {0xFFFFFFFF, 0, EventType::kTapDisabledByUserInput},
      {63, bit(63), static_cast<EventType>(63)},
      // Past the mask's 64 bits: never asked for, and no shift beyond its width.
      {64, ~std::uint64_t{0}, std::nullopt},
      {0xFFFFFFFD, ~std::uint64_t{0}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tapEventToDeliver(c.cgType, c.mask), c.expected) << "type " << c.cgType;
  }
}

TEST(MacDispatchDelay, NeverNegativeAndNeverWrapped) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kAll = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t deadline;
    std::uint64_t now;
    std::int64_t expected;
  };
  const Case cases[] = {
      {1'600'000'000, 1'000'000'000, 600'000'000},
      {1'000'000'000, 1'000'000'000, 0},
      {999'999'999, 1'000'000'000, 0},  // passed: now, not in 584 years
      {kAll, 0, kMax},                  // beyond int64: the longest wait, not a negative one
      {static_cast<std::uint64_t>(kMax) + 5, 5, kMax},
      {static_cast<std::uint64_t>(kMax) + 6, 5, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delayUntil(c.deadline, c.now), c.expected) << c.deadline << " - " << c.now;
  }
}

TEST(MacUtf16, Utf16ToUtf8RepairsUnpairedSurrogatesUnitForUnit) {
  struct Case {
    std::u16string units;
    std::string expected;
  };
  const Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"caf\u00e9 \u20ac", "caf\xc3\xa9 \xe2\x82\xac"},
      {u"\U0001F600!", "\xf0\x9f\x98\x80!"},
      {std::u16string{u'a', char16_t(0xD83D)}, "a\xef\xbf\xbd"},  // high at the end
      {std::u16string{char16_t(0xDE00), u'a'},
       "\xef\xbf\xbd"
       "a"},  // lone low
      {std::u16string{char16_t(0xD83D), u'x'},
       "\xef\xbf\xbd"
       "x"},                                                                             // high, then no low
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},  // reversed pair
  };
  for (const Case& c : cases) {
    const std::string utf8 = utf8FromUtf16(c.units);
    EXPECT_EQ(utf8, c.expected);
    // A repaired text has as many UTF-16 units as the original, so ranges an
    // application reported in units still point at the same places.
    EXPECT_EQ(utf16FromUtf8(utf8).size(), c.units.size());
  }
}

TEST(MacUtf16, Utf8ToUtf16RepairsIllFormedBytes) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"", u""},
      {"a\xc3\xa9", u"a\u00e9"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // embedded NUL is kept
      {"\xff"
       "a",
       u"\uFFFDa"},
      {"\xe2\x82", u"\uFFFD"},                  // truncated at the end
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate, one per maximal subpart
  };
  for (const Case& c : cases) EXPECT_EQ(utf16FromUtf8(c.utf8), c.expected);
}

TEST(MacAXRange, KeepsOffsetsAndTheNotFoundMarker) {
  // kCFNotFound must stay negative for the core to turn it down.
  const AXRange notFound = toSeamRange({-1, 0});
  EXPECT_EQ(notFound.location, -1);
  const AXRange far = toSeamRange({std::int64_t{1} << 40, 3});
  EXPECT_EQ(far.location, std::int64_t{1} << 40);
  EXPECT_EQ(far.length, 3);
}

// Reading a range around the selection start gives the window the whole
// value gives, wherever the range and the window cut pairs, and with unpaired
// surrogates in the value (each one U+FFFD, one unit, either way).
TEST(MacTextExcerpt, RangeAroundTheSelectionGivesTheWholeValuesWindow) {
  const std::u16string documents[] = {
      u"",
      u"abc",
      u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604",
      u"a\U0001F600b\U0001F601cc\U0001F602e\u0301",
      std::u16string(u"x\xDC00y\xD800") + u"\U0001F600z\xD800",
  };
  for (const std::u16string& doc : documents) {
    const auto length = static_cast<std::int64_t>(doc.size());
    for (std::int64_t radius : {1, 2, 3}) {
      for (std::int64_t at = -1; at <= length + 1; ++at) {
        const std::optional<std::int64_t> start = at < 0 ? std::nullopt : std::optional<std::int64_t>(at);
        const CFRangeFields range = excerptRange(start, length, radius);
        ASSERT_GE(range.location, 0);
        ASSERT_LE(range.location + range.length, length);
        const AXTextExcerpt excerpt =
            excerptFromUnits(std::u16string_view(doc).substr(static_cast<std::size_t>(range.location),
                                                             static_cast<std::size_t>(range.length)),
                             range, length, start);
        const std::int64_t noCursor = std::numeric_limits<std::int64_t>::max();
        EXPECT_EQ(unicode::utf16CursorWindow(excerpt.text, excerpt.selectionStart.value_or(noCursor), radius),
                  unicode::utf16CursorWindow(utf8FromUtf16(doc), start.value_or(noCursor), radius))
            << "radius " << radius << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace tavu::platform::macos
