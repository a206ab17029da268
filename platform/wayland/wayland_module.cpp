// The Wayland backend as a module: what the executable calls once it has
// loaded it.
#include <exception>
#include <string>

#include "platform/backend_module.h"
#include "platform/wayland/wayland_platform.h"

extern "C" TAVU_MODULE_EXPORT const char tavu_backend_build_stamp[] = TAVU_BACKEND_BUILD_STAMP;

extern "C" TAVU_MODULE_EXPORT tavu::platform::Platform* tavu_start_backend(std::string* failure) {
  // Nothing thrown leaves the module: a failure is an answer like any other.
  try {
    tavu::platform::wayland::WaylandStart start = tavu::platform::wayland::makeWaylandPlatform();
    if (!start.platform) *failure = start.failure;
    return start.platform.release();
  } catch (const std::exception& error) {
    *failure = error.what();
    return nullptr;
  }
}
