// Accessibility on the X11 desktop: secure input, the system-wide element and
// its attributes, answered through AT-SPI2 where it was built and its bus can
// be reached. The build picks the file that reaches the bus:
// x11_accessibility_atspi.cpp, or x11_accessibility_no_atspi.cpp without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::x11 {

class X11Accessibility {
 public:
  X11Accessibility();
  ~X11Accessibility();
  X11Accessibility(const X11Accessibility&) = delete;
  X11Accessibility& operator=(const X11Accessibility&) = delete;

  /// Whether a password prompt holds the keyboard system-wide. X11 cannot tell
  /// without stealing keystrokes, so false; a focused password field is still
  /// recognised through its role.
  bool isSecureEventInputEnabled();
  AXElementRef createSystemWideElement();
  /// Without an accessibility bus there is no focused element: the
  /// system-wide element's "AXFocusedUIElement" has no value and every other
  /// attribute is unsupported.
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);
  /// The text around the selection's start, read as a range through the bus;
  /// without one, what "AXValue" answers there.
  AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius);
  /// Whether the focused element is a terminal's text (AT-SPI role terminal).
  bool focusedElementIsTerminal();

 private:
  /// The answers when no accessibility bus can be reached.
  static AXElementRef systemWideElementWithoutBus();
  static AXCopyResult attributeValueWithoutBus(std::string_view attribute);

  /// The connection to the accessibility bus, as the build has it.
  struct Bus;
  std::unique_ptr<Bus> bus_;
};

}  // namespace tavu::platform::x11
