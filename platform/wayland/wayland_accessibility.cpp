#include "platform/wayland/wayland_accessibility.h"

#if defined(TAVU_HAVE_ATSPI)
#include "platform/atspi/atspi_accessibility.h"
#endif

namespace tavu::platform::wayland {

WaylandAccessibility::WaylandAccessibility() = default;
WaylandAccessibility::~WaylandAccessibility() = default;

atspi::AtspiAccessibility* WaylandAccessibility::bus() {
#if defined(TAVU_HAVE_ATSPI)
  std::call_once(opened_, [this] { bus_ = atspi::AtspiAccessibility::open(); });
#endif
  return bus_.get();
}

AXElementRef WaylandAccessibility::createSystemWideElement() {
#if defined(TAVU_HAVE_ATSPI)
  if (auto* accessibility = bus()) return accessibility->createSystemWideElement();
#endif
  return std::make_unique<AXElement>();
}

AXCopyResult WaylandAccessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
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

}  // namespace tavu::platform::wayland
