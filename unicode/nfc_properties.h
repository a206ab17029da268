// What decides whether text is in normalisation form C, per code point: the
// quick-check class and the canonical combining class. Looked up from the
// normalisation library's property tables once per block of 256 code points,
// so checking text already in NFC never runs the normaliser.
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
  /// Every code point of the block is kStable (most scripts: CJK, Hangul
  /// syllables, emoji).
  bool allStable;
};

namespace detail {
inline constexpr std::size_t kNfcBlockCount = 0x110000 >> 8;
// Built on first use, block by block; never freed once published.
extern std::atomic<const NfcBlock*> nfcBlocks[kNfcBlockCount];
// Set once a block is known to be all kStable: one byte to test per code
// point of most text, in a table small enough to stay in the fastest cache.
extern std::atomic<bool> nfcStableBlocks[kNfcBlockCount];
const NfcBlock& buildNfcBlock(std::size_t index);
}  // namespace detail

/// Whether the block holding `codePoint` (at most U+10FFFF) is all kStable,
/// as far as is known yet: false may still mean a block not built so far.
inline bool nfcBlockKnownStable(char32_t codePoint) {
  return detail::nfcStableBlocks[codePoint >> 8].load(std::memory_order_relaxed);
}

/// The block holding `codePoint` (at most U+10FFFF). Thread-safe; inline, as
/// it runs once per code point of every text checked.
inline const NfcBlock& nfcBlockOf(char32_t codePoint) {
  std::size_t index = codePoint >> 8;
  const NfcBlock* block = detail::nfcBlocks[index].load(std::memory_order_acquire);
  return block != nullptr ? *block : detail::buildNfcBlock(index);
}

}  // namespace tavu::unicode
