// Unicode normalisation and canonical equivalence of UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tavu::unicode {

/// The text in normalisation form C. Invalid UTF-8 comes back unchanged.
std::string toNFC(std::string_view text);

/// Whether two texts are canonically equivalent (equal after canonical
/// decomposition and ordering).
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace tavu::unicode
