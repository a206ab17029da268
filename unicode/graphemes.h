// Cutting text to a number of user-perceived characters: extended grapheme
// clusters as Unicode Standard Annex 29 defines them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavu::unicode {

/// Byte length of the prefix of `text` that holds its first `maxClusters`
/// extended grapheme clusters; text.size() when it has no more than that.
/// The cut never falls inside a cluster (emoji ZWJ sequences, skin-tone
/// modifiers, flags, Hangul syllables, combining and prepended marks). An
/// ill-formed sequence counts as one U+FFFD and is kept as it is.
std::size_t graphemePrefixLength(std::string_view text, std::size_t maxClusters);

/// The first `maxClusters` extended grapheme clusters of `text` (all of it
/// when it is shorter).
std::string truncateGraphemes(std::string_view text, std::size_t maxClusters);

}  // namespace tavu::unicode
