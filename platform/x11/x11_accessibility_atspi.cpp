// X11 accessibility through the AT-SPI2 bus.
#include <mutex>

#include "platform/atspi/atspi_accessibility.h"
#include "platform/atspi/atspi_roles.h"
#include "platform/x11/x11_accessibility.h"

namespace tavu::platform::x11 {

struct X11Accessibility::Bus {
  /// The connection, opened on first use so modes that never read text (the
  /// key tap, the self-test) never pay for it. Null when it cannot be opened.
  atspi::AtspiAccessibility* get() {
    std::call_once(opened, [this] { accessibility = atspi::AtspiAccessibility::open(); });
    return accessibility.get();
  }

  std::once_flag opened;
  std::unique_ptr<atspi::AtspiAccessibility> accessibility;
};

X11Accessibility::X11Accessibility() : bus_(std::make_unique<Bus>()) {}
X11Accessibility::~X11Accessibility() = default;

AXElementRef X11Accessibility::createSystemWideElement() {
  if (auto* accessibility = bus_->get()) return accessibility->createSystemWideElement();
  return systemWideElementWithoutBus();
}

AXTextExcerpt X11Accessibility::copyTextAroundSelection(const AXElement& element, std::int64_t radius) {
  if (auto* accessibility = bus_->get()) {
    AXTextExcerpt excerpt = accessibility->copyTextAroundSelection(element, radius);
    if (excerpt.error != AXError::kIllegalArgument) return excerpt;
  }
  return {attributeValueWithoutBus("AXValue").error, {}, {}};
}

AXCopyResult X11Accessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
  if (auto* accessibility = bus_->get()) {
    AXCopyResult result = accessibility->copyAttributeValue(element, attribute);
    // An element made before the bus could be reached is no accessible
    // object: there is simply no focused element.
    if (result.error != AXError::kIllegalArgument) return result;
  }
  return attributeValueWithoutBus(attribute);
}

bool X11Accessibility::focusedElementIsTerminal() {
  auto* accessibility = bus_->get();
  if (accessibility == nullptr) return false;
  AXElementRef systemWide = accessibility->createSystemWideElement();
  AXCopyResult focused = accessibility->copyAttributeValue(*systemWide, "AXFocusedUIElement");
  auto* element = std::get_if<AXElementRef>(&focused.value);
  if (focused.error != AXError::kSuccess || element == nullptr || !*element) return false;
  AXCopyResult subrole = accessibility->copyAttributeValue(**element, "AXSubrole");
  auto* name = std::get_if<std::string>(&subrole.value);
  return subrole.error == AXError::kSuccess && name != nullptr && *name == atspi::kTerminalSubrole;
}

}  // namespace tavu::platform::x11
