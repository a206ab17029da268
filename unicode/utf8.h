// UTF-8 decoding, validation and repair.
//
// Every text the helper handles is UTF-8 in std::string. Text from other
// applications may not be well formed; it is repaired with U+FFFD before it
// is normalised, measured or written as JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavu::unicode {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// One decoded character. An ill-formed sequence decodes as U+FFFD with
/// `valid` false; `length` is then its maximal subpart (at least one byte),
/// so a decoder loop replaces it exactly as sanitizeUtf8 does.
struct DecodedChar {
  char32_t codePoint = 0;
  std::uint8_t length = 0;
  bool valid = false;
};

/// Decodes the character at byte `pos` (which must be < text.size()).
/// Well-formed means the sequences of the Unicode Standard, table 3-7: no
/// overlongs, no encoded surrogates (ED A0..BF), nothing above U+10FFFF.
inline DecodedChar decodeUtf8(std::string_view text, std::size_t pos) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {kReplacementCharacter, 1, false};  // C0, C1, F5..FF, or a stray continuation byte
  }

  std::uint8_t taken = 1;
  for (std::size_t i = 1; i <= need; ++i, ++taken) {
    if (pos + i >= text.size()) return {kReplacementCharacter, taken, false};
    const unsigned char b = byteAt(pos + i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return {kReplacementCharacter, taken, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, taken, true};
}

/// Appends the UTF-8 encoding of a scalar value.
void appendUtf8(std::string& out, char32_t cp);

/// Length of the longest prefix of `text` that is plain ASCII.
std::size_t asciiPrefixLength(std::string_view text);

/// The leading `count` characters of `text` (all of it when shorter, none for
/// a count of zero or less). An ill-formed sequence counts as one character,
/// as it does once repaired.
std::string_view leadingCodePoints(std::string_view text, std::int64_t count);

/// True when `text` is well-formed UTF-8 (see decodeUtf8).
bool isValidUtf8(std::string_view text);

/// A copy of `text` with every ill-formed sequence replaced by U+FFFD, one
/// replacement per maximal subpart (the W3C/WHATWG practice). Well-formed
/// input comes back unchanged.
std::string sanitizeUtf8(std::string_view text);

}  // namespace tavu::unicode
