#include "unicode/nfc_properties.h"

#include <utf8proc.h>

#include <atomic>
#include <memory>
#include <utility>

namespace tavu::unicode {
namespace {

// Whether a code point alone is left unchanged by NFC.
bool isOwnNFC(char32_t codePoint) {
  utf8proc_int32_t buffer[32];
  utf8proc_int32_t lastBoundClass = 0;
  auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  utf8proc_ssize_t length =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(codePoint), buffer, 32, options, &lastBoundClass);
  if (length <= 0 || length > 32) return true;
  length = utf8proc_normalize_utf32(buffer, length, options);
  return length == 1 && buffer[0] == static_cast<utf8proc_int32_t>(codePoint);
}

bool isHangulVowelOrTrailingConsonant(char32_t codePoint) {
  return (codePoint >= 0x1161 && codePoint <= 0x1175) || (codePoint >= 0x11A8 && codePoint <= 0x11C2);
}

std::pair<NfcClass, std::uint8_t> classify(char32_t codePoint) {
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return {NfcClass::kStable, 0};
  const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(codePoint));
  const auto combiningClass = static_cast<std::uint8_t>(property->combining_class);
  if (property->decomp_seqindex != UINT16_MAX && !isOwnNFC(codePoint)) return {NfcClass::kNo, combiningClass};
  // The library marks the second halves of its composition pairs with the
  // top bit of comb_index; Hangul composes by arithmetic, outside its table.
  bool second = property->comb_index != UINT16_MAX && (property->comb_index & 0x8000) != 0;
  if (second || isHangulVowelOrTrailingConsonant(codePoint)) return {NfcClass::kMaybe, combiningClass};
  if (combiningClass != 0) return {NfcClass::kMark, combiningClass};
  return {NfcClass::kStable, 0};
}

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// The lead pair of a code point from U+0080 on: its first two UTF-8 bytes.
std::size_t leadPair(char32_t codePoint) {
  if (codePoint < 0x800) return (0xC0 | (codePoint >> 6)) | ((0x80 | (codePoint & 0x3F)) << 8);
  if (codePoint < 0x10000) return (0xE0 | (codePoint >> 12)) | ((0x80 | ((codePoint >> 6) & 0x3F)) << 8);
  return (0xF0 | (codePoint >> 18)) | ((0x80 | ((codePoint >> 12) & 0x3F)) << 8);
}

}  // namespace

namespace detail {

std::atomic<const NfcBlock*> nfcBlocks[kNfcBlockCount];
std::atomic<std::uint64_t> nfcStableRows[kNfcRowCount];
std::atomic<std::uint64_t> nfcMarkRows[kNfcRowCount];
std::atomic<std::uint16_t> nfcLeadPairRows[0x10000];
std::atomic<std::uint64_t> nfcSupplementaryStable[kNfcSupplementaryRunCount];
std::atomic<std::uint64_t> nfcSupplementaryMarks[kNfcSupplementaryRunCount];

namespace {

// Builds and publishes one block.
const NfcBlock& buildOneBlock(std::size_t index) {
  auto block = std::make_unique<NfcBlock>();
  for (char32_t low = 0; low < 256; ++low) {
    auto [nfcClass, combiningClass] = classify(static_cast<char32_t>(index << 8) | low);
    block->nfcClass[low] = nfcClass;
    block->combiningClass[low] = combiningClass;
  }
  // Two threads may build the same block; the first to publish wins.
  const NfcBlock* published = nullptr;
  if (nfcBlocks[index].compare_exchange_strong(published, block.get(), std::memory_order_acq_rel)) {
    return *block.release();
  }
  return *published;
}

void setRow(std::size_t pair, std::uint16_t row) {
  nfcLeadPairRows[pair].store(row, std::memory_order_relaxed);
}

// The bits of a built block's code points: in rows, with their lead pairs,
// up to U+FFFF; in runs above.
void fillBits(std::size_t index, const NfcBlock& block) {
  std::uint64_t stable[4] = {}, marks[4] = {};
  for (char32_t low = 0; low < 256; ++low) {
    if (block.nfcClass[low] == NfcClass::kStable) stable[low >> 6] |= std::uint64_t{1} << (low & 63);
    if (block.nfcClass[low] == NfcClass::kMark) marks[low >> 6] |= std::uint64_t{1} << (low & 63);
  }
  const auto first = static_cast<char32_t>(index << 8);
  if (first >= 0x10000) {
    for (std::size_t word = 0; word < 4; ++word) {
      const std::size_t run = nfcSupplementaryRun((first >> 6) + word);
      nfcSupplementaryStable[run].store(stable[word], std::memory_order_relaxed);
      nfcSupplementaryMarks[run].store(marks[word], std::memory_order_relaxed);
    }
    return;
  }
  for (char32_t low = 0; low < 256; ++low) {
    const char32_t codePoint = first | low;
    if (codePoint < 0x80) continue;
    if (codePoint < 0x800) {
      const bool isStable = (stable[low >> 6] >> (low & 63) & 1) != 0;
      const bool isMark = (marks[low >> 6] >> (low & 63) & 1) != 0;
      if (isStable || isMark) setRow(leadPair(codePoint), isStable ? kNfcStableRow : kNfcMarkRow);
    } else if ((low & 63) == 0) {
      const auto row = static_cast<std::uint16_t>(kNfcBmpRows + (codePoint >> 6));
      nfcStableRows[row].store(stable[low >> 6], std::memory_order_relaxed);
      nfcMarkRows[row].store(marks[low >> 6], std::memory_order_relaxed);
      setRow(leadPair(codePoint), row);
    }
  }
}

// The rows and runs of a block just built. Above U+FFFF a lead pair covers
// 16 blocks, so they are all built (the first time one of them is met) to
// see whether its row can be kNfcStableRow.
void fillRows(std::size_t index, const NfcBlock& block) {
  nfcStableRows[kNfcStableRow].store(kAll, std::memory_order_relaxed);
  nfcMarkRows[kNfcMarkRow].store(kAll, std::memory_order_relaxed);
  fillBits(index, block);
  if (index < (0x10000 >> 8)) return;
  const std::size_t firstOfPair = index & ~std::size_t{15};
  bool allStable = true;
  for (std::size_t sibling = firstOfPair; sibling < firstOfPair + 16; ++sibling) {
    const NfcBlock* each = nfcBlocks[sibling].load(std::memory_order_acquire);
    if (each == nullptr) {
      each = &buildOneBlock(sibling);
      fillBits(sibling, *each);
    }
    for (NfcClass nfcClass : each->nfcClass) allStable = allStable && nfcClass == NfcClass::kStable;
  }
  if (allStable) setRow(leadPair(static_cast<char32_t>(index << 8)), kNfcStableRow);
}

}  // namespace

const NfcBlock& buildNfcBlock(std::size_t index) {
  const NfcBlock& block = buildOneBlock(index);
  fillRows(index, block);
  return block;
}

}  // namespace detail
}  // namespace tavu::unicode
