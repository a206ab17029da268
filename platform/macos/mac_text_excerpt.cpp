#include "platform/macos/mac_text_excerpt.h"

#include <algorithm>

#include "platform/macos/mac_utf16.h"

namespace tavu::platform::macos {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

CFRangeFields excerptRange(std::optional<std::int64_t> selectionStart, std::int64_t length,
                           std::int64_t radius) {
  const std::int64_t anchor = std::clamp<std::int64_t>(selectionStart.value_or(length), 0, length);
  // One unit more on each side: an end that cuts a pair loses that half.
  const std::int64_t from = std::max<std::int64_t>(anchor - radius - 1, 0);
  const std::int64_t to = std::min<std::int64_t>(anchor + radius + 1, length);
  return {from, to - from};
}

AXTextExcerpt excerptFromUnits(std::u16string_view units, CFRangeFields asked, std::int64_t length,
                               std::optional<std::int64_t> selectionStart) {
  std::int64_t first = asked.location;
  if (asked.location > 0 && !units.empty() && isLowSurrogate(units.front())) {
    units.remove_prefix(1);
    ++first;
  }
  if (asked.location + asked.length < length && !units.empty() && isHighSurrogate(units.back())) {
    units.remove_suffix(1);
  }
  AXTextExcerpt excerpt{AXError::kSuccess, utf8FromUtf16(units), {}};
  if (selectionStart) excerpt.selectionStart = *selectionStart - first;
  return excerpt;
}

}  // namespace tavu::platform::macos
