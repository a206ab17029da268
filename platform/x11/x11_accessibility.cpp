#include "platform/x11/x11_accessibility.h"

namespace tavu::platform::x11 {

// TODO(atspi): the AT-SPI2 backend replaces these three bodies (focused
// element, roles, text, selection).

bool X11Accessibility::isSecureEventInputEnabled() { return false; }

AXElementRef X11Accessibility::createSystemWideElement() { return std::make_unique<AXElement>(); }

AXCopyResult X11Accessibility::copyAttributeValue(const AXElement&, std::string_view attribute) {
  if (attribute == "AXFocusedUIElement") return {AXError::kNoValue, {}};
  return {AXError::kAttributeUnsupported, {}};
}

}  // namespace tavu::platform::x11
