// The headless backend: no desktop session. In-memory pasteboards with change
// counts; no frontmost application; not trusted; no secure input; no key
// events; no event tap; no listen access; no preferences.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace tavu::platform::headless {

std::unique_ptr<Platform> makeHeadlessPlatform();

}  // namespace tavu::platform::headless
