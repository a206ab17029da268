// The X11 backend as a module: what the executable calls once it has loaded it.
#include <exception>
#include <string>

#include "platform/backend_module.h"
#include "platform/x11/x11_platform.h"

extern "C" TAVU_MODULE_EXPORT const char tavu_backend_build_stamp[] = TAVU_BACKEND_BUILD_STAMP;

extern "C" TAVU_MODULE_EXPORT tavu::platform::Platform* tavu_start_backend(std::string* failure) {
  // Nothing thrown leaves the module: a failure is an answer like any other.
  try {
    auto platform = tavu::platform::x11::makeX11Platform();
    if (!platform) *failure = "no display";
    return platform.release();
  } catch (const std::exception& error) {
    *failure = error.what();
    return nullptr;
  }
}
