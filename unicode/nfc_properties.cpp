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

}  // namespace

namespace detail {

std::atomic<const NfcBlock*> nfcBlocks[kNfcBlockCount];
std::atomic<bool> nfcStableBlocks[kNfcBlockCount];

const NfcBlock& buildNfcBlock(std::size_t index) {
  auto block = std::make_unique<NfcBlock>();
  block->allStable = true;
  for (char32_t low = 0; low < 256; ++low) {
    auto [nfcClass, combiningClass] = classify(static_cast<char32_t>(index << 8) | low);
    block->nfcClass[low] = nfcClass;
    block->combiningClass[low] = combiningClass;
    block->allStable = block->allStable && nfcClass == NfcClass::kStable;
  }
  // Two threads may build the same block; the first to publish wins.
  const NfcBlock* published = nullptr;
  if (nfcBlocks[index].compare_exchange_strong(published, block.get(), std::memory_order_acq_rel)) {
    nfcStableBlocks[index].store(block->allStable, std::memory_order_relaxed);
    return *block.release();
  }
  return *published;
}

}  // namespace detail
}  // namespace tavu::unicode
