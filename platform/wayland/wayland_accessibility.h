// Accessibility on a Wayland desktop: AT-SPI2 works there as on X11, so the
// system-wide element and its attributes come from it where it was built and
// its bus can be reached.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::atspi {
class AtspiAccessibility;
}

namespace tavu::platform::wayland {

class WaylandAccessibility {
 public:
  WaylandAccessibility();
  ~WaylandAccessibility();

  AXElementRef createSystemWideElement();
  /// Without an accessibility bus there is no focused element: the
  /// system-wide element's "AXFocusedUIElement" has no value and every other
  /// attribute is unsupported.
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);

 private:
  /// Opened on first use, so modes that never read text never pay for it.
  atspi::AtspiAccessibility* bus();

  std::once_flag opened_;
  // Shared, so the deleter is bound only where AT-SPI was built.
  std::shared_ptr<atspi::AtspiAccessibility> bus_;
};

}  // namespace tavu::platform::wayland
