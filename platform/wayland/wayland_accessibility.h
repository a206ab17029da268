// Accessibility on a Wayland desktop: AT-SPI2 works there as on X11, so the
// system-wide element and its attributes come from it where it was built and
// its bus can be reached. The build picks the file that reaches the bus:
// wayland_accessibility_atspi.cpp, or wayland_accessibility_no_atspi.cpp
// without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform::wayland {

/// A top-level window of an accessible application.
struct AccessibleWindow {
  std::int32_t pid = 0;
  std::string title;
  bool active = false;
};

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
  /// The text around the selection's start, read as a range through the bus;
  /// without one, what "AXValue" answers there.
  AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius);
  /// The top-level windows of the accessible applications and their
  /// processes; none without a bus.
  std::vector<AccessibleWindow> windows();

 private:
  /// The answer when no accessibility bus can be reached.
  static AXCopyResult attributeValueWithoutBus(std::string_view attribute);

  /// The connection to the accessibility bus, as the build has it.
  struct Bus;
  std::unique_ptr<Bus> bus_;
};

}  // namespace tavu::platform::wayland
