// Accessibility on the X11 desktop: secure input, the system-wide element and
// its attributes. The platform forwards its accessibility calls here, so the
// AT-SPI backend plugs in by replacing this class's implementation.
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::x11 {

class X11Accessibility {
 public:
  /// Uses, but does not own, the platform's connection.
  explicit X11Accessibility(Display* display) : display_(display) {}

  /// Whether a password prompt holds the keyboard. Not detectable yet: false.
  bool isSecureEventInputEnabled();
  AXElementRef createSystemWideElement();
  /// Without an accessibility bus there is no focused element: the
  /// system-wide element's "AXFocusedUIElement" has no value and every other
  /// attribute is unsupported.
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);

 private:
  [[maybe_unused]] Display* display_;
};

}  // namespace tavu::platform::x11
