#include "unicode/normalize.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "unicode/utf8.h"

namespace tavu::unicode {

namespace {

struct FreeDeleter {
  void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

// Every code point below U+0300 is stable under NFC: nothing decomposes and
// nothing composes with its neighbours until the first combining mark, U+0300
// (lead byte 0xCC). Such text, which is most text, skips utf8proc entirely.
bool onlyBelowFirstCombiningMark(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0xCC) return false;
  }
  return true;
}

}  // namespace

std::string toNFC(std::string_view text) {
  std::string wellFormed = sanitizeUtf8(text);
  if (onlyBelowFirstCombiningMark(wellFormed)) return wellFormed;

  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(wellFormed.data()),
                   static_cast<utf8proc_ssize_t>(wellFormed.size()), &mapped,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(mapped);
  // Only allocation failure or a size overflow can fail on well-formed input;
  // the repaired text is then the best answer there is.
  if (length < 0 || mapped == nullptr) return wellFormed;
  return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

bool isNFC(std::string_view text) {
  if (!isValidUtf8(text)) return false;
  return onlyBelowFirstCombiningMark(text) || toNFC(text) == text;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (!isValidUtf8(a) || !isValidUtf8(b)) return false;
  return toNFC(a) == toNFC(b);
}

}  // namespace tavu::unicode
