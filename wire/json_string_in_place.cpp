#include "wire/json_string_in_place.h"

#include <cstdint>
#include <cstring>

namespace tavu {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `p` (which has at least four bytes), or -1.
long hex4(const char* p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Writes `codePoint` (at most U+10FFFF) as UTF-8 at `out`; returns the byte
// count, never more than the six bytes of the escape it replaces.
std::size_t writeUtf8(char* out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any byte of `word` is below `limit` (at most 0x80).
constexpr bool anyByteBelow(std::uint64_t word, std::uint64_t limit) {
  return ((word - kOnes * limit) & ~word & kHighs) != 0;
}

// How far from `in` the bytes need no decoding (no quotation mark, backslash
// or control character), eight at a time; the caller finishes byte by byte.
const char* plainRunEnd(const char* in, const char* end) {
  while (end - in >= 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    if (anyByteBelow(word ^ (kOnes * '"'), 1) || anyByteBelow(word ^ (kOnes * '\\'), 1) ||
        anyByteBelow(word, 0x20)) {
      break;
    }
    in += 8;
  }
  return in;
}

}  // namespace

std::optional<std::size_t> unescapeJsonStringInPlace(char* quote, const char* end) {
  char* out = quote + 1;
  const char* in = quote + 1;
  for (;;) {
    // Plain bytes, the bulk of any text, move in runs.
    const char* run = plainRunEnd(in, end);
    while (run < end && *run != '"' && *run != '\\' && static_cast<unsigned char>(*run) >= 0x20) ++run;
    if (run != in) {
      if (out != in) std::memmove(out, in, static_cast<std::size_t>(run - in));
      out += run - in;
      in = run;
    }
    if (in == end || static_cast<unsigned char>(*in) < 0x20) return std::nullopt;
    if (*in == '"') return static_cast<std::size_t>(out - (quote + 1));
    // An escape.
    if (end - in < 2) return std::nullopt;
    char kind = in[1];
    in += 2;
    switch (kind) {
      case '"':
        *out++ = '"';
        continue;
      case '\\':
        *out++ = '\\';
        continue;
      case '/':
        *out++ = '/';
        continue;
      case 'b':
        *out++ = '\b';
        continue;
      case 'f':
        *out++ = '\f';
        continue;
      case 'n':
        *out++ = '\n';
        continue;
      case 'r':
        *out++ = '\r';
        continue;
      case 't':
        *out++ = '\t';
        continue;
      case 'u':
        break;
      default:
        return std::nullopt;
    }
    if (end - in < 4) return std::nullopt;
    long unit = hex4(in);
    if (unit < 0) return std::nullopt;
    in += 4;
    char32_t codePoint = static_cast<char32_t>(unit);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // a low half alone
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high half must be followed by an escaped low half.
      if (end - in < 6 || in[0] != '\\' || in[1] != 'u') return std::nullopt;
      long low = hex4(in + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      in += 6;
      codePoint =
          0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    out += writeUtf8(out, codePoint);
  }
}

}  // namespace tavu
