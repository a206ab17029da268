// The white-space-and-newline set and the blank-text test.
#pragma once

#include <string_view>

namespace tavu::unicode {

/// True for general category Z (Zs, Zl, Zp), the tab and the line breaks
/// U+000A..U+000D, and U+0085 (NEL). Format characters such as U+200B and
/// U+FEFF are not in the set.
bool isWhitespaceOrNewline(char32_t cp);

/// True when `text` is empty or holds only characters of that set. The text
/// itself is left as it is; callers return it untrimmed. Ill-formed UTF-8 is
/// not blank.
bool isBlank(std::string_view text);

}  // namespace tavu::unicode
