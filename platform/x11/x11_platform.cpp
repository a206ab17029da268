#include "platform/x11/x11_platform.h"

namespace tavu::platform::x11 {

// Placeholder until the backend lands.
std::unique_ptr<Platform> makeX11Platform() { return nullptr; }

}  // namespace tavu::platform::x11
