// The text around a selection read as a UTF-16 range (AXStringForRange)
// rather than as the whole value: which range to ask for, and the excerpt
// made of what comes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/macos/mac_ax_range.h"
#include "platform/platform.h"

namespace tavu::platform::macos {

/// The range of a value of `length` UTF-16 units to read: `radius` units and
/// one more on each side of the selection start (the value's end without
/// one), within the value.
CFRangeFields excerptRange(std::optional<std::int64_t> selectionStart, std::int64_t length,
                           std::int64_t radius);

/// The excerpt from the units read for `asked` of a value of `length` units.
/// Where the range cut a surrogate pair, the half at that end is left out, so
/// the excerpt holds whole characters; the selection start is counted from
/// what is kept.
AXTextExcerpt excerptFromUnits(std::u16string_view units, CFRangeFields asked, std::int64_t length,
                               std::optional<std::int64_t> selectionStart);

}  // namespace tavu::platform::macos
