// Unicode normalisation form C and canonical equivalence.
#pragma once

#include <string>
#include <string_view>

namespace tavu::unicode {

/// `text` in normalisation form C. Ill-formed UTF-8 is first repaired with
/// U+FFFD (see sanitizeUtf8), so the result is always well formed.
std::string toNFC(std::string_view text);

/// True when `text` is well-formed UTF-8 already in normalisation form C, so
/// that toNFC would give it back unchanged.
bool isNFC(std::string_view text);

/// True when the two texts are canonically equivalent (equal in NFC). Texts
/// that are not well-formed UTF-8 are equal only byte for byte, so two
/// different broken byte strings never compare equal through their repairs.
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace tavu::unicode
