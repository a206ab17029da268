// Expected answers of the cursor-context reader, worked out in UTF-16 on
// their own, independently of the helper's code.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test {

/// Code points in well-formed UTF-8 `text`.
int codePoints(std::string_view text);

/// Which end of a window, if any, falls between the halves of a surrogate pair.
enum class WindowCut { kNone, kStart, kEnd, kBoth };

struct CursorWindow {
  std::string text;
  WindowCut cut = WindowCut::kNone;
};

/// The UTF-16 units [cursor - radius, cursor + radius) of `text`, clamped to
/// the text, where the cursor is the UTF-16 offset of code point `caret`. A
/// half surrogate pair at either end is left out (it has no UTF-8 form).
CursorWindow cursorWindow(std::string_view text, int caret, int radius);

/// "" when equal; else both lengths and a little of each from the first
/// byte that differs, so a failure does not print two long texts whole.
std::string firstDifference(std::string_view actual, std::string_view expected);

}  // namespace tavu::test
