// Decoding a JSON string where it lies: the unescaped text is never longer than
// its JSON form, so it can be written over it. A request's text, megabytes
// long, is then decoded without a second buffer.
#pragma once

#include <cstddef>
#include <optional>

namespace tavu {

/// Decodes the JSON string that starts at `quote` (its opening quotation mark)
/// and ends before `end`, writing the text over the string's own bytes from
/// quote + 1 on. The text's length, or nothing when the string is not valid
/// JSON (a bad escape, a lone surrogate, a control character, no closing
/// mark). The bytes must be well-formed UTF-8.
std::optional<std::size_t> unescapeJsonStringInPlace(char* quote, const char* end);

}  // namespace tavu
