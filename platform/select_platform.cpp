// The one place that knows which backends were built and picks one at start.
// The desktop backends are modules, loaded only once one is picked.
#include <cstdio>
#include <string>

#include "platform/backend_loader.h"
#include "platform/backend_module.h"
#include "platform/common/process_environment.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

#if defined(TAVU_HAVE_MACOS)
#include "platform/macos/mac_platform.h"
#endif

namespace tavu::platform {
namespace {

// A backend asked for by name must not quietly become one without a desktop:
// the parent would believe its pastes reach the user.
std::unique_ptr<Platform> refuseForcedBackend(const std::string& line) {
  std::fputs(("TavuSystemHelper: " + line + "\n").c_str(), stderr);
  return nullptr;
}

}  // namespace

std::unique_ptr<Platform> selectPlatform() {
  std::string forced = common::environmentValue("TAVU_PLATFORM").value_or("");
  if (forced == "headless") return headless::makeHeadlessPlatform();
#if defined(TAVU_HAVE_MACOS)
  return macos::makeMacPlatform();
#endif
  const bool waylandSession = !common::environmentValue("WAYLAND_DISPLAY").value_or("").empty();
#if defined(TAVU_HAVE_WAYLAND)
  if (forced == "wayland" || (forced.empty() && waylandSession)) {
    BackendStart start = startBackendModule(kWaylandModuleFile);
    if (start.platform) return std::move(start.platform);
    if (forced == "wayland") {
      return refuseForcedBackend(
          "TAVU_PLATFORM=wayland, but the Wayland backend cannot start: " + start.failure + ".");
    }
  }
#else
  (void)waylandSession;
  if (forced == "wayland") {
    return refuseForcedBackend(
        "TAVU_PLATFORM=wayland, but this helper was built without the Wayland backend.");
  }
#endif
#if defined(TAVU_HAVE_X11)
  // Without a display name X11 opens no display, so its libraries are not
  // loaded only to find that out.
  if (!common::environmentValue("DISPLAY").value_or("").empty()) {
    BackendStart start = startBackendModule(kX11ModuleFile);
    if (start.platform) return std::move(start.platform);
    if (forced == "x11" && !start.loaded) {
      return refuseForcedBackend("TAVU_PLATFORM=x11, but the X11 backend cannot start: " + start.failure +
                                 ".");
    }
  }
#endif
  if (forced == "x11") {
    return refuseForcedBackend(
        "TAVU_PLATFORM=x11, but the X11 backend cannot start (no display, or built without X11).");
  }
  return headless::makeHeadlessPlatform();
}

}  // namespace tavu::platform
