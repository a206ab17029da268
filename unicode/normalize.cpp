#include "unicode/normalize.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "unicode/nfc_properties.h"
#include "unicode/utf8.h"

namespace tavu::unicode {

namespace {

// Every byte below 0xCC belongs to a code point below U+0300, the first
// combining mark: ASCII, or a two-byte sequence led by C2..CB. Such code
// points are stable under NFC.
constexpr unsigned char kFirstMarkLead = 0xCC;

struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// One code point of well-formed UTF-8 at `s` (not ASCII). Inlined: it runs
// once per code point.
[[gnu::always_inline]] inline Decoded decode(const unsigned char* s) {
  if (s[0] < 0xE0) return {(char32_t{s[0] & 0x1Fu} << 6) | (s[1] & 0x3Fu), 2};
  if (s[0] < 0xF0) {
    return {(char32_t{s[0] & 0x0Fu} << 12) | (char32_t{s[1] & 0x3Fu} << 6) | (s[2] & 0x3Fu), 3};
  }
  return {(char32_t{s[0] & 0x07u} << 18) | (char32_t{s[1] & 0x3Fu} << 12) | (char32_t{s[2] & 0x3Fu} << 6) |
              (s[3] & 0x3Fu),
          4};
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any byte of `word` is kFirstMarkLead or above: its top bit is set
// and its low seven bits reach 0x4C (adding 0x34 carries into the top bit).
constexpr bool anyMarkLead(std::uint64_t word) {
  return (((word & ~kHighs) + kOnes * (0x80 - (kFirstMarkLead & 0x7F))) & word & kHighs) != 0;
}

// The end of the run of bytes below kFirstMarkLead that starts at `i`, eight
// at a time.
std::size_t skipBelowFirstMark(const unsigned char* s, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, s + i, 8);
    if (anyMarkLead(word)) break;
    i += 8;
  }
  while (i < n && s[i] < kFirstMarkLead) ++i;
  return i;
}

// Where a scan stopped: at `stop`, the first code point that needs the
// normaliser (text.size() when none), with `boundary` the start of the last
// stable code point before it, where normalising may begin.
struct Scan {
  std::size_t stop;
  std::size_t boundary;
  bool notNFC;  // the code point at `stop` shows for certain that the text is not in NFC
};

// Scans well-formed UTF-8 from `from`, which must be a boundary.
Scan scanQuickCheck(std::string_view text, std::size_t from) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = from, boundary = from;
  std::uint8_t lastCombiningClass = 0;
  while (i < n) {
    if (s[i] < kFirstMarkLead) {
      std::size_t end = skipBelowFirstMark(s, i, n);
      // The run's last code point: one byte, or a two-byte sequence.
      boundary = s[end - 1] < 0x80 ? end - 1 : end - 2;
      lastCombiningClass = 0;
      i = end;
      continue;
    }
    auto [codePoint, length] = decode(s + i);
    if (nfcBlockKnownStable(codePoint)) {
      boundary = i;
      lastCombiningClass = 0;
      i += length;
      continue;
    }
    const NfcBlock& block = nfcBlockOf(codePoint);
    if (block.allStable) {
      boundary = i;
      lastCombiningClass = 0;
      i += length;
      continue;
    }
    const std::uint8_t low = codePoint & 0xFF;
    switch (block.nfcClass[low]) {
      case NfcClass::kStable:
        boundary = i;
        lastCombiningClass = 0;
        break;
      case NfcClass::kMark:
        if (lastCombiningClass > block.combiningClass[low]) return {i, boundary, true};
        lastCombiningClass = block.combiningClass[low];
        break;
      case NfcClass::kMaybe:
        return {i, boundary, false};
      case NfcClass::kNo:
        return {i, boundary, true};
    }
    i += length;
  }
  return {n, boundary, false};
}

// The start of the first stable code point after the one at `i` (a boundary),
// or the end of the text.
std::size_t nextBoundary(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (i += decode(s + i).length; i < n;) {
    if (s[i] < kFirstMarkLead) return i;
    auto [codePoint, length] = decode(s + i);
    if (nfcBlockOf(codePoint).nfcClass[codePoint & 0xFF] == NfcClass::kStable) return i;
    i += length;
  }
  return n;
}

constexpr auto kComposeOptions = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

// The usual segment, a few code points none of which decomposes with their
// marks already in order (a letter and its accent typed apart, Hangul jamo,
// a split vowel sign), only needs composing: done without the library's
// decomposition pass. False for any other segment.
bool appendComposedSegment(std::string_view segment, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(segment.data());
  utf8proc_int32_t codePoints[8];
  utf8proc_ssize_t count = 0;
  std::uint8_t lastCombiningClass = 0;
  for (std::size_t i = 0; i < segment.size();) {
    if (count == 8) return false;
    Decoded decoded = s[i] < 0x80 ? Decoded{s[i], 1} : decode(s + i);
    const utf8proc_property_t* property =
        utf8proc_get_property(static_cast<utf8proc_int32_t>(decoded.codePoint));
    if (property->decomp_seqindex != UINT16_MAX) return false;
    auto combiningClass = static_cast<std::uint8_t>(property->combining_class);
    if (combiningClass != 0 && combiningClass < lastCombiningClass) return false;
    lastCombiningClass = combiningClass;
    codePoints[count++] = static_cast<utf8proc_int32_t>(decoded.codePoint);
    i += decoded.length;
  }
  count = utf8proc_normalize_utf32(codePoints, count, kComposeOptions);
  for (utf8proc_ssize_t i = 0; i < count; ++i) appendUtf8(out, static_cast<char32_t>(codePoints[i]));
  return true;
}

// Appends the NFC of a short stretch between two boundaries, through the
// library's decomposition, canonical ordering and composition, with a
// buffer kept between calls.
void appendNormalizedSegment(std::string_view segment, std::string& out) {
  if (appendComposedSegment(segment, out)) return;
  thread_local std::vector<utf8proc_int32_t> buffer(64);
  const auto options = kComposeOptions;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(segment.data());
  const auto size = static_cast<utf8proc_ssize_t>(segment.size());
  utf8proc_ssize_t length = utf8proc_decompose(bytes, size, buffer.data(), buffer.size(), options);
  if (length > static_cast<utf8proc_ssize_t>(buffer.size())) {
    buffer.resize(static_cast<std::size_t>(length));
    length = utf8proc_decompose(bytes, size, buffer.data(), buffer.size(), options);
  }
  // Only allocation failure or a size overflow can fail on well-formed
  // input; the text as given is then the best answer there is.
  if (length < 0) {
    out.append(segment);
    return;
  }
  length = utf8proc_normalize_utf32(buffer.data(), length, options);
  for (utf8proc_ssize_t i = 0; i < length; ++i) appendUtf8(out, static_cast<char32_t>(buffer[i]));
  // A huge run of marks does not keep its buffer.
  if (buffer.size() > 4096) buffer = std::vector<utf8proc_int32_t>(64);
}

// NFC of well-formed UTF-8: the stretches the quick check passes are copied
// as they are; only the segments around the code points it stops at go
// through the normaliser.
std::string wellFormedToNFC(std::string_view text) {
  Scan scan = scanQuickCheck(text, 0);
  if (scan.stop == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t copied = 0;
  while (scan.stop < text.size()) {
    std::size_t end = nextBoundary(text, scan.stop);
    out.append(text, copied, scan.boundary - copied);
    appendNormalizedSegment(text.substr(scan.boundary, end - scan.boundary), out);
    copied = end;
    scan = scanQuickCheck(text, end);
  }
  out.append(text, copied);
  return out;
}

}  // namespace

std::string toNFC(std::string_view text) {
  if (isValidUtf8(text)) return wellFormedToNFC(text);
  return wellFormedToNFC(sanitizeUtf8(text));
}

bool isNFC(std::string_view text) {
  if (!isValidUtf8(text)) return false;
  std::string normalized;
  for (Scan scan = scanQuickCheck(text, 0); scan.stop < text.size();) {
    if (scan.notNFC) return false;
    // A code point that may combine: its segment decides.
    std::size_t end = nextBoundary(text, scan.stop);
    std::string_view segment = text.substr(scan.boundary, end - scan.boundary);
    normalized.clear();
    appendNormalizedSegment(segment, normalized);
    if (normalized != segment) return false;
    scan = scanQuickCheck(text, end);
  }
  return true;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (!isValidUtf8(a) || !isValidUtf8(b)) return false;
  return toNFC(a) == toNFC(b);
}

}  // namespace tavu::unicode
