// The macOS backend: each seam call mapped onto the Apple call it mirrors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace tavu::platform::macos {

std::unique_ptr<Platform> makeMacPlatform();

}  // namespace tavu::platform::macos
