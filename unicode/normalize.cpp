#include "unicode/normalize.h"

#include <utf8proc.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit k set when byte k of the 64 at `s` is kFirstMarkLead or above, and so
// leads a code point from U+0300 on. Only those need looking up; every other
// byte belongs to a stable code point.
[[gnu::always_inline]] inline std::uint64_t markLeadMask(const unsigned char* s) {
#if defined(__SSE2__)
  // SSE2 compares signed bytes: flipping the top bit makes it unsigned.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i below = _mm_set1_epi8(static_cast<char>((kFirstMarkLead - 1) ^ 0x80));
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * part));
    const int hits = _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(bytes, flip), below));
    mask |= std::uint64_t{static_cast<std::uint16_t>(hits)} << (16 * part);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= std::uint64_t{s[k] >= kFirstMarkLead} << k;
  return mask;
#endif
}

// Whether a mark that starts at byte `at` and ends `length` bytes later can
// stay where it is, knowing that what precedes it can: when it follows no
// mark. `markEnd` is where the last mark passed so far ends.
[[gnu::always_inline]] inline bool passesMark(std::size_t at, std::size_t length, std::size_t& markEnd) {
  // Two marks in a row need their combining classes compared.
  if (at == markEnd) return false;
  markEnd = at + length;
  return true;
}

// For a code point neither its row nor its run settles: one whose block is
// not built yet. 0 when it is stable, its length when it is a mark, -1 else.
// Apart from the scan's loop, which keeps its registers.
[[gnu::noinline]] int lookUpInBlock(const unsigned char* s) {
  const auto [codePoint, length] = decode(s);
  switch (nfcBlockOf(codePoint).nfcClass[codePoint & 0xFF]) {
    case NfcClass::kStable:
      return 0;
    case NfcClass::kMark:
      return static_cast<int>(length);
    case NfcClass::kMaybe:
    case NfcClass::kNo:
      break;
  }
  return -1;
}

// Whether the code point led by `s[0]` (kFirstMarkLead or above) at byte `at`
// of the text can stay as it is, knowing that what precedes it can: it is
// stable, or a mark that follows no mark. The same few steps for every
// length: no branch on it to mispredict.
[[gnu::always_inline]] inline bool passesQuickCheck(const unsigned char* s, std::size_t at,
                                                    std::size_t& markEnd) {
  const std::uint16_t row = nfcLeadPairRow(s[0], s[1]);
  const unsigned bit = s[2] & 63u;
  if (((nfcKnownStable(row) >> bit) & 1) != 0) [[likely]]
    return true;
  if (((nfcKnownMarks(row) >> bit) & 1) != 0) return passesMark(at, s[0] < 0xE0 ? 2 : 3, markEnd);
  if (row != kNfcUnknownRow) return false;
  // Four bytes whose pair also leads code points that are not stable
  // (scripts with marks above U+FFFF): their run of 64.
  if (s[0] >= 0xF0) {
    const std::size_t run =
        nfcSupplementaryRun(((s[0] & 0x07u) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu));
    const unsigned runBit = s[3] & 63u;
    if (((nfcKnownSupplementaryStable(run) >> runBit) & 1) != 0) return true;
    if (((nfcKnownSupplementaryMarks(run) >> runBit) & 1) != 0) return passesMark(at, 4, markEnd);
  }
  const int lookedUp = lookUpInBlock(s);
  return lookedUp == 0 || (lookedUp > 0 && passesMark(at, static_cast<std::size_t>(lookedUp), markEnd));
}

// Checks the code points led in the 64 bytes at `s`, which are the text's
// from byte `at`; a sequence led there may run three bytes past them. The
// byte where the first that does not pass starts, or none.
[[gnu::always_inline]] inline std::optional<std::size_t> firstFailInChunk(const unsigned char* s,
                                                                          std::size_t at,
                                                                          std::size_t& markEnd) {
  for (std::uint64_t leads = markLeadMask(s); leads != 0; leads &= leads - 1) {
    const auto offset = static_cast<unsigned>(std::countr_zero(leads));
    if (!passesQuickCheck(s + offset, at + offset, markEnd)) return at + offset;
  }
  return std::nullopt;
}

// The start of the first code point at or after `i` (a code point's start)
// that the quick check does not pass at once, or `n`. The bytes are taken 64
// at a time and only the leads of code points from U+0300 on are looked at,
// each on its own: no byte waits for the length of the code point before it.
std::size_t skipStable(const unsigned char* s, std::size_t i, std::size_t n) {
  std::size_t markEnd = i;  // a mark here may follow one: not settled here
  constexpr std::size_t kChunk = 64, kOverrun = 3;
  for (; i + kChunk + kOverrun <= n; i += kChunk) {
    if (auto fail = firstFailInChunk(s + i, i, markEnd)) return *fail;
  }
  // The last bytes, from a copy padded with zeroes, which lead nothing.
  unsigned char tail[2 * kChunk + kOverrun] = {};
  std::memcpy(tail, s + i, n - i);
  for (std::size_t k = 0; i + k < n; k += kChunk) {
    if (auto fail = firstFailInChunk(tail + k, i + k, markEnd)) return *fail;
  }
  return n;
}

// The class of the code point at `i` (a code point's start).
NfcClass nfcClassAt(const unsigned char* s, std::size_t i) {
  if (s[i] < kFirstMarkLead) return NfcClass::kStable;
  const char32_t codePoint = decode(s + i).codePoint;
  return nfcBlockOf(codePoint).nfcClass[codePoint & 0xFF];
}

// The start of the last stable code point before `i`, or `from` when there is
// none: where normalising the segment around the code point at `i` begins.
// Walked back only when the scan stops, so the scan keeps no such position.
std::size_t boundaryBefore(const unsigned char* s, std::size_t from, std::size_t i) {
  while (i > from) {
    do --i;
    while (i > from && (s[i] & 0xC0) == 0x80);
    if (nfcClassAt(s, i) == NfcClass::kStable) return i;
  }
  return from;
}

// Where a scan stopped: at `stop`, the first code point that needs the
// normaliser (text.size() when none), with `boundary` the start of the last
// stable code point before it, where normalising may begin.
struct Scan {
  std::size_t stop;
  std::size_t boundary;
  bool notNFC;  // the code point at `stop` shows for certain that the text is not in NFC
};

// The combining class that a mark at `i` must not be below: that of the code
// point before it when that is a mark (the scan has passed it, so it is
// stable or a mark), else 0.
std::uint8_t combiningClassBefore(const unsigned char* s, std::size_t from, std::size_t i) {
  if (i == from) return 0;
  do --i;
  while (i > from && (s[i] & 0xC0) == 0x80);
  if (s[i] < kFirstMarkLead) return 0;
  const char32_t codePoint = decode(s + i).codePoint;
  const NfcBlock& block = nfcBlockOf(codePoint);
  return block.nfcClass[codePoint & 0xFF] == NfcClass::kMark ? block.combiningClass[codePoint & 0xFF] : 0;
}

// Scans well-formed UTF-8 from `from`, which must be a boundary.
Scan scanQuickCheck(std::string_view text, std::size_t from) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = skipStable(s, from, n); i < n; i = skipStable(s, i, n)) {
    // A code point that the tables do not settle alone.
    auto [codePoint, length] = decode(s + i);
    const NfcBlock& block = nfcBlockOf(codePoint);
    const std::uint8_t low = codePoint & 0xFF;
    switch (block.nfcClass[low]) {
      case NfcClass::kStable:  // passed over by another thread's block build
        break;
      case NfcClass::kMark:
        if (combiningClassBefore(s, from, i) > block.combiningClass[low]) {
          return {i, boundaryBefore(s, from, i), true};
        }
        break;
      case NfcClass::kMaybe:
        return {i, boundaryBefore(s, from, i), false};
      case NfcClass::kNo:
        return {i, boundaryBefore(s, from, i), true};
    }
    i += length;
  }
  return {n, n, false};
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
