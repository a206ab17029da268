// Reading another application's preference (CFPreferencesCopyAppValue).
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// The value as NSNumber integerValue, a string, something else, or absent.
PreferenceValue copyAppPreference(std::string_view key, std::string_view applicationId);

}  // namespace tavu::platform::macos
