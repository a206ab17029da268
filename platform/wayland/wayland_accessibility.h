// Accessibility on a Wayland desktop: AT-SPI2 works there as on X11, so the
// system-wide element and its attributes come from it where it was built and
// its bus can be reached. The build picks the file that reaches the bus:
// wayland_accessibility_atspi.cpp, or wayland_accessibility_no_atspi.cpp
// without it.
#pragma once

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::wayland {

class WaylandAccessibility {
 public:
  WaylandAccessibility();
  ~WaylandAccessibility();
  WaylandAccessibility(const WaylandAccessibility&) = delete;
  WaylandAccessibility& operator=(const WaylandAccessibility&) = delete;

  AXElementRef createSystemWideElement();
  /// Without an accessibility bus there is no focused element: the
  /// system-wide element's "AXFocusedUIElement" has no value and every other
  /// attribute is unsupported.
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);

 private:
  /// The answer when no accessibility bus can be reached.
  static AXCopyResult attributeValueWithoutBus(std::string_view attribute);

  /// The connection to the accessibility bus, as the build has it.
  struct Bus;
  std::unique_ptr<Bus> bus_;
};

}  // namespace tavu::platform::wayland
