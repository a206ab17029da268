// What decides whether text is in normalisation form C, per code point: the
// quick-check class and the canonical combining class. Looked up from the
// normalisation library's property tables once per block of 256 code points
// and kept as bits that a scan reads straight from the UTF-8 bytes, so
// checking text already in NFC never runs the normaliser.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tavu::unicode {

enum class NfcClass : std::uint8_t {
  /// A starter that nothing before it can combine with: text may be split
  /// before it and each side normalised alone.
  kStable,
  /// A non-starter that combines with nothing: only the order of a run of
  /// them matters (ascending combining class).
  kMark,
  /// Can combine with what precedes it (a combining mark that is the second
  /// half of a precomposed character, a Hangul vowel or trailing consonant).
  kMaybe,
  /// Never appears in NFC (a singleton, an excluded or non-starter
  /// decomposition).
  kNo,
};

/// The properties of the 256 code points of one block.
struct NfcBlock {
  NfcClass nfcClass[256];
  std::uint8_t combiningClass[256];
};

// Rows of 64 bits that settle a code point from its first two UTF-8 bytes
// (its lead pair) and the low six bits of its third, with no decoding. A
// three-byte sequence's pair names the 64 code points that differ only in
// the third byte: their row has a bit each. Shorter and longer sequences get
// rows whose bits are all alike. Everything starts as zero ("look the block
// up") and bits are only ever set, so a set bit needs no other memory to be
// seen.
inline constexpr std::uint16_t kNfcUnknownRow = 0;
inline constexpr std::uint16_t kNfcStableRow = 1;  // all kStable
inline constexpr std::uint16_t kNfcMarkRow = 2;    // all kMark
// Then U+0800..U+FFFF, 64 code points a row: kNfcBmpRows + (codePoint >> 6).
inline constexpr std::uint16_t kNfcBmpRows = 3;
inline constexpr std::size_t kNfcRowCount = kNfcBmpRows + (0x10000 >> 6);

namespace detail {
inline constexpr std::size_t kNfcBlockCount = 0x110000 >> 8;
// Built on first use, block by block; never freed once published.
extern std::atomic<const NfcBlock*> nfcBlocks[kNfcBlockCount];
// The rows' bits, by row.
extern std::atomic<std::uint64_t> nfcStableRows[kNfcRowCount];
extern std::atomic<std::uint64_t> nfcMarkRows[kNfcRowCount];
// The row of each lead pair (first byte | second byte << 8). A code point
// below U+0800 has a pair of its own: its row is kNfcStableRow, kNfcMarkRow
// or kNfcUnknownRow. One above U+FFFF shares its pair with 4095 others: their
// row is kNfcStableRow when all are kStable, else kNfcUnknownRow.
extern std::atomic<std::uint16_t> nfcLeadPairRows[0x10000];
// Above U+FFFF, per 64 code points (nfcSupplementaryRun), for the pairs
// whose row cannot settle them all alike: which are kStable, which kMark.
inline constexpr std::size_t kNfcSupplementaryRunCount = (0x110000 - 0x10000) >> 6;
extern std::atomic<std::uint64_t> nfcSupplementaryStable[kNfcSupplementaryRunCount];
extern std::atomic<std::uint64_t> nfcSupplementaryMarks[kNfcSupplementaryRunCount];
const NfcBlock& buildNfcBlock(std::size_t index);
}  // namespace detail

/// The row of the code points whose UTF-8 starts with `first`, `second`.
inline std::uint16_t nfcLeadPairRow(unsigned first, unsigned second) {
  return detail::nfcLeadPairRows[first | (second << 8)].load(std::memory_order_relaxed);
}

/// Of the row, whose code points are known to be kStable, and which kMark.
inline std::uint64_t nfcKnownStable(std::uint16_t row) {
  return detail::nfcStableRows[row].load(std::memory_order_relaxed);
}
inline std::uint64_t nfcKnownMarks(std::uint16_t row) {
  return detail::nfcMarkRows[row].load(std::memory_order_relaxed);
}

/// The run of the 64 code points from U+10000 on whose `codePoint >> 6` is
/// `codePointOver64`, and which of them are known to be kStable, and which
/// kMark.
inline std::size_t nfcSupplementaryRun(std::size_t codePointOver64) {
  return codePointOver64 - (0x10000 >> 6);
}
inline std::uint64_t nfcKnownSupplementaryStable(std::size_t run) {
  return detail::nfcSupplementaryStable[run].load(std::memory_order_relaxed);
}
inline std::uint64_t nfcKnownSupplementaryMarks(std::size_t run) {
  return detail::nfcSupplementaryMarks[run].load(std::memory_order_relaxed);
}

/// The block holding `codePoint` (at most U+10FFFF). Thread-safe; inline, as
/// it runs once per code point the rows above do not settle.
inline const NfcBlock& nfcBlockOf(char32_t codePoint) {
  std::size_t index = codePoint >> 8;
  const NfcBlock* block = detail::nfcBlocks[index].load(std::memory_order_acquire);
  return block != nullptr ? *block : detail::buildNfcBlock(index);
}

}  // namespace tavu::unicode
