#include "platform/x11/x11_accessibility.h"

namespace tavu::platform::x11 {

bool X11Accessibility::isSecureEventInputEnabled() { return false; }

AXElementRef X11Accessibility::systemWideElementWithoutBus() { return std::make_unique<AXElement>(); }

AXCopyResult X11Accessibility::attributeValueWithoutBus(std::string_view attribute) {
  if (attribute == "AXFocusedUIElement") return {AXError::kNoValue, {}};
  return {AXError::kAttributeUnsupported, {}};
}

}  // namespace tavu::platform::x11
