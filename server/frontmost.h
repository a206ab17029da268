// The "frontmost" operation: which application is in front, and whether a
// password field has focus.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "wire/response.h"

namespace tavu {

Response handleFrontmostRequest(platform::Platform& platform, std::string_view id);

}  // namespace tavu
