// UTF-8 validation and repair.
#pragma once

#include <string>
#include <string_view>

namespace tavu::unicode {

bool isValidUtf8(std::string_view text);
/// Invalid byte sequences replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view text);

}  // namespace tavu::unicode
