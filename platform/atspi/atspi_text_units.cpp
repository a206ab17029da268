#include "platform/atspi/atspi_text_units.h"

namespace tavu::platform::atspi {

namespace {
bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

std::string_view firstCodePoints(std::string_view text, std::int64_t count) {
  if (count <= 0) return text.substr(0, 0);
  std::size_t end = 0;
  while (end < text.size()) {
    // A code point starts at every byte that is not a continuation byte.
    if (!isContinuationByte(static_cast<unsigned char>(text[end])) && count-- == 0) break;
    ++end;
  }
  return text.substr(0, end);
}

std::int64_t utf16Length(std::string_view text) {
  std::int64_t units = 0;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (isContinuationByte(byte)) continue;
    // A four-byte sequence encodes a code point above U+FFFF: a surrogate pair.
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace tavu::platform::atspi
