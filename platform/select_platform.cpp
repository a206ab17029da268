// The one place that knows which backends were built and picks one at start.
#include <cstdio>
#include <string>

#include "platform/common/process_environment.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

#if defined(TAVU_HAVE_X11)
#include "platform/x11/x11_platform.h"
#endif

namespace tavu::platform {

std::unique_ptr<Platform> selectPlatform() {
  std::string forced = common::environmentValue("TAVU_PLATFORM").value_or("");
  if (forced == "headless") return headless::makeHeadlessPlatform();
#if defined(TAVU_HAVE_X11)
  if (auto x11 = x11::makeX11Platform()) return x11;
#endif
  return headless::makeHeadlessPlatform();
}

}  // namespace tavu::platform
