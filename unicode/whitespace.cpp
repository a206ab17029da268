#include "unicode/whitespace.h"

#include <utf8proc.h>

#include "unicode/utf8.h"

namespace tavu::unicode {

bool isWhitespaceOrNewline(char32_t cp) {
  if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  if (cp < 0x80 || cp > 0x10FFFF) return false;
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

bool isBlank(std::string_view text) {
  // Trimming the set from both ends leaves nothing exactly when every
  // character is in it, so no trimmed copy is needed.
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decodeUtf8(text, pos);
    if (!c.valid || !isWhitespaceOrNewline(c.codePoint)) return false;
    pos += c.length;
  }
  return true;
}

}  // namespace tavu::unicode
