// X11 accessibility in a build without AT-SPI2: there is never a bus.
#include "platform/x11/x11_accessibility.h"

namespace tavu::platform::x11 {

struct X11Accessibility::Bus {};

X11Accessibility::X11Accessibility() = default;
X11Accessibility::~X11Accessibility() = default;

AXElementRef X11Accessibility::createSystemWideElement() { return systemWideElementWithoutBus(); }

AXCopyResult X11Accessibility::copyAttributeValue(const AXElement&, std::string_view attribute) {
  return attributeValueWithoutBus(attribute);
}

AXTextExcerpt X11Accessibility::copyTextAroundSelection(const AXElement&, std::int64_t) {
  return {attributeValueWithoutBus("AXValue").error, {}, {}};
}

bool X11Accessibility::focusedElementIsTerminal() { return false; }

}  // namespace tavu::platform::x11
