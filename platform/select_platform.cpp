// The one place that knows which backends were built and picks one at start.
#include <cstdio>
#include <string>

#include "platform/common/process_environment.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

#if defined(TAVU_HAVE_X11)
#include "platform/x11/x11_platform.h"
#endif
#if defined(TAVU_HAVE_MACOS)
#include "platform/macos/mac_platform.h"
#endif

namespace tavu::platform {

std::unique_ptr<Platform> selectPlatform() {
  std::string forced = common::environmentValue("TAVU_PLATFORM").value_or("");
  if (forced == "headless") return headless::makeHeadlessPlatform();
#if defined(TAVU_HAVE_MACOS)
  return macos::makeMacPlatform();
#endif
#if defined(TAVU_HAVE_X11)
  if (auto x11 = x11::makeX11Platform()) return x11;
#endif
  // A backend asked for by name must not quietly become one without a
  // desktop: the parent would believe its pastes reach the user.
  if (forced == "x11") {
    std::fputs(
        "TavuSystemHelper: TAVU_PLATFORM=x11, but the X11 backend cannot start (no display, or built "
        "without X11).\n",
        stderr);
    return nullptr;
  }
  return headless::makeHeadlessPlatform();
}

}  // namespace tavu::platform
