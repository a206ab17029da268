#include "unicode/utf16_window.h"

#include <algorithm>

#include "unicode/utf8.h"

namespace tavu::unicode {

namespace {

// The scans below assume well-formed UTF-8, where a character's UTF-16 length
// follows from its first byte: one unit per non-continuation byte, one more
// for a four-byte lead (F0..F4). That allows counting a block at a time.
constexpr std::size_t kBlock = 64;
// A block holds at most 64 + 16 units; skipping whole blocks is safe while
// this many remain before the target.
constexpr std::int64_t kBlockMaxUnits = 2 * kBlock;

std::int64_t unitsOfByte(unsigned char b) { return ((b & 0xC0) != 0x80) + (b >= 0xF0); }

// UTF-16 units of the characters whose first byte lies in this block. The
// fixed-length loop with a byte-sized sum is vectorised by the compiler.
std::int64_t unitsInBlock(const char* block) {
  unsigned char sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    sum += static_cast<unsigned char>(unitsOfByte(static_cast<unsigned char>(block[i])));
  }
  return sum;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t sequenceLength(char c) {
  const auto lead = static_cast<unsigned char>(c);
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

struct Position {
  std::size_t byte = 0;
  std::int64_t unit = 0;
};

// Moves `at` over the whole characters that end at or before unit `target`.
void advanceTo(std::string_view text, Position& at, std::int64_t target) {
  while (at.byte + kBlock <= text.size() && at.unit + kBlockMaxUnits <= target) {
    at.unit += unitsInBlock(text.data() + at.byte);
    at.byte += kBlock;
  }
  // The last block may end inside a character it has already counted.
  while (at.byte < text.size() && isContinuation(text[at.byte])) ++at.byte;
  while (at.byte < text.size()) {
    const std::size_t length = sequenceLength(text[at.byte]);
    const std::int64_t units = length == 4 ? 2 : 1;
    if (at.unit + units > target) break;
    at.unit += units;
    at.byte += length;
  }
}

std::int64_t utf16LengthOfValid(std::string_view text) {
  std::int64_t units = 0;
  std::size_t pos = 0;
  for (; pos + kBlock <= text.size(); pos += kBlock) units += unitsInBlock(text.data() + pos);
  for (; pos < text.size(); ++pos) units += unitsOfByte(static_cast<unsigned char>(text[pos]));
  return units;
}

std::string windowOfValid(std::string_view text, std::int64_t startUnit, std::int64_t endUnit) {
  startUnit = std::max<std::int64_t>(startUnit, 0);
  if (endUnit <= startUnit) return {};

  Position at;
  advanceTo(text, at, startUnit);
  if (at.unit < startUnit && at.byte < text.size()) {
    // The start falls between the halves of a surrogate pair: begin after it.
    at.unit += 2;
    at.byte += 4;
  }
  const std::size_t begin = at.byte;
  // A character straddling the end stays out, surrogate pair included.
  advanceTo(text, at, endUnit);
  return std::string(text.substr(begin, at.byte - begin));
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  if (isValidUtf8(text)) return static_cast<std::size_t>(utf16LengthOfValid(text));
  return static_cast<std::size_t>(utf16LengthOfValid(sanitizeUtf8(text)));
}

std::string utf16Window(std::string_view text, std::int64_t startUnit, std::int64_t endUnit) {
  if (isValidUtf8(text)) return windowOfValid(text, startUnit, endUnit);
  return windowOfValid(sanitizeUtf8(text), startUnit, endUnit);
}

std::string utf16CursorWindow(std::string_view text, std::int64_t cursorUnit, std::int64_t radius) {
  std::string repaired;
  if (!isValidUtf8(text)) {
    repaired = sanitizeUtf8(text);
    text = repaired;
  }
  const std::int64_t cursor = std::clamp<std::int64_t>(cursorUnit, 0, utf16LengthOfValid(text));
  return windowOfValid(text, cursor - radius, cursor + radius);
}

}  // namespace tavu::unicode
