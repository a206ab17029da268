// Accessibility on the X11 desktop: secure input, the system-wide element and
// its attributes, answered through AT-SPI2 where it was built and its bus can
// be reached.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::atspi {
class AtspiAccessibility;
}

namespace tavu::platform::x11 {

class X11Accessibility {
 public:
  /// Uses, but does not own, the platform's connection.
  explicit X11Accessibility(Display* display);
  ~X11Accessibility();

  /// Whether a password prompt holds the keyboard system-wide. X11 cannot tell
  /// without stealing keystrokes, so false; a focused password field is still
  /// recognised through its role.
  bool isSecureEventInputEnabled();
  AXElementRef createSystemWideElement();
  /// Without an accessibility bus there is no focused element: the
  /// system-wide element's "AXFocusedUIElement" has no value and every other
  /// attribute is unsupported.
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);
  /// Whether the focused element is a terminal's text (AT-SPI role terminal).
  bool focusedElementIsTerminal();

 private:
  /// The AT-SPI connection, opened on first use so modes that never read
  /// text (the key tap, the self-test) never pay for it.
  atspi::AtspiAccessibility* bus();

  [[maybe_unused]] Display* display_;
  std::once_flag opened_;
  std::unique_ptr<atspi::AtspiAccessibility> bus_;
};

}  // namespace tavu::platform::x11
