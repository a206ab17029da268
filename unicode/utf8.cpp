#include "unicode/utf8.h"

#include <simdjson.h>

#include <cstring>

namespace tavu::unicode {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Byte offset of the first ill-formed sequence, or text.size() when there is none.
std::size_t firstInvalidOffset(std::string_view text) {
  if (isValidUtf8(text)) return text.size();
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos += asciiPrefixLength(text.substr(pos));
    if (pos >= text.size()) break;
    const DecodedChar c = decodeUtf8(text, pos);
    if (!c.valid) return pos;
    pos += c.length;
  }
  return text.size();
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t asciiPrefixLength(std::string_view text) {
  std::size_t pos = 0;
  // Eight bytes at a time: most text the helper sees is mostly ASCII.
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (word & kHighBits) break;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

std::string_view leadingCodePoints(std::string_view text, std::int64_t count) {
  std::size_t end = 0;
  for (; count > 0 && end < text.size(); --count) end += decodeUtf8(text, end).length;
  return text.substr(0, end);
}

// simdjson's validator checks the same well-formedness as decodeUtf8 (no
// overlongs, surrogates or values above U+10FFFF) at many gigabytes a second.
bool isValidUtf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

std::string sanitizeUtf8(std::string_view text) {
  std::size_t pos = firstInvalidOffset(text);
  if (pos == text.size()) return std::string(text);

  std::string out;
  out.reserve(text.size() + 16);
  out.append(text.substr(0, pos));
  while (pos < text.size()) {
    const DecodedChar c = decodeUtf8(text, pos);
    if (c.valid) {
      out.append(text.substr(pos, c.length));
    } else {
      appendUtf8(out, kReplacementCharacter);
    }
    pos += c.length;
  }
  return out;
}

}  // namespace tavu::unicode
