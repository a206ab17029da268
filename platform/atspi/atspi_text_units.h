// AT-SPI counts text offsets in Unicode code points; the platform interface
// counts them in UTF-16 code units, where a code point above U+FFFF takes two.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavu::platform::atspi {

/// The leading `count` code points of UTF-8 `text` (all of it when shorter).
std::string_view firstCodePoints(std::string_view text, std::int64_t count);

/// The length of UTF-8 `text` in UTF-16 code units.
std::int64_t utf16Length(std::string_view text);

}  // namespace tavu::platform::atspi
