// The real process environment, read afresh on every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavu::platform::common {

std::optional<std::string> environmentValue(std::string_view name);
bool environmentIsEmpty();

}  // namespace tavu::platform::common
