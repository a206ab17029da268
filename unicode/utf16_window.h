// Positions and windows counted in UTF-16 code units, the unit in which
// accessibility APIs report text ranges, over UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavu::unicode {

/// Length of `text` in UTF-16 code units: one per character, two for a
/// character above U+FFFF. An ill-formed sequence counts as one U+FFFD.
std::size_t utf16Length(std::string_view text);

/// The part of `text` covering UTF-16 units [startUnit, endUnit), as UTF-8.
/// The range is clipped to the text; an empty or inverted range gives "".
/// A window end that falls between the two halves of a surrogate pair drops
/// that character, since half a pair cannot be written as UTF-8: the window
/// then starts after it, or ends before it. The result is always well formed
/// (ill-formed input is repaired with U+FFFD first).
std::string utf16Window(std::string_view text, std::int64_t startUnit, std::int64_t endUnit);

/// The window of `radius` units on each side of `cursorUnit`, the cursor
/// first clamped to [0, utf16Length(text)].
std::string utf16CursorWindow(std::string_view text, std::int64_t cursorUnit, std::int64_t radius);

}  // namespace tavu::unicode
