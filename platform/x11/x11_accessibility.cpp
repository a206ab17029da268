#include "platform/x11/x11_accessibility.h"

#if defined(TAVU_HAVE_ATSPI)
#include "platform/atspi/atspi_accessibility.h"
#include "platform/atspi/atspi_roles.h"
#endif

namespace tavu::platform::x11 {

#if defined(TAVU_HAVE_ATSPI)
X11Accessibility::X11Accessibility(Display* display) : display_(display) {}
X11Accessibility::~X11Accessibility() = default;

atspi::AtspiAccessibility* X11Accessibility::bus() {
  std::call_once(opened_, [this] { bus_ = atspi::AtspiAccessibility::open(); });
  return bus_.get();
}
#else
X11Accessibility::X11Accessibility(Display* display) : display_(display) {}
X11Accessibility::~X11Accessibility() = default;
atspi::AtspiAccessibility* X11Accessibility::bus() { return nullptr; }
#endif

bool X11Accessibility::isSecureEventInputEnabled() { return false; }

AXElementRef X11Accessibility::createSystemWideElement() {
#if defined(TAVU_HAVE_ATSPI)
  if (auto* accessibility = bus()) return accessibility->createSystemWideElement();
#endif
  return std::make_unique<AXElement>();
}

AXCopyResult X11Accessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
#if defined(TAVU_HAVE_ATSPI)
  if (auto* accessibility = bus()) {
    AXCopyResult result = accessibility->copyAttributeValue(element, attribute);
    // An element made before the bus could be reached is no accessible
    // object: there is simply no focused element.
    if (result.error != AXError::kIllegalArgument) return result;
  }
#endif
  if (attribute == "AXFocusedUIElement") return {AXError::kNoValue, {}};
  return {AXError::kAttributeUnsupported, {}};
}

bool X11Accessibility::focusedElementIsTerminal() {
#if defined(TAVU_HAVE_ATSPI)
  auto* accessibility = bus();
  if (accessibility == nullptr) return false;
  AXElementRef systemWide = accessibility->createSystemWideElement();
  AXCopyResult focused = accessibility->copyAttributeValue(*systemWide, "AXFocusedUIElement");
  auto* element = std::get_if<AXElementRef>(&focused.value);
  if (focused.error != AXError::kSuccess || element == nullptr || !*element) return false;
  AXCopyResult subrole = accessibility->copyAttributeValue(**element, "AXSubrole");
  auto* name = std::get_if<std::string>(&subrole.value);
  return subrole.error == AXError::kSuccess && name != nullptr && *name == atspi::kTerminalSubrole;
#else
  return false;
#endif
}

}  // namespace tavu::platform::x11
