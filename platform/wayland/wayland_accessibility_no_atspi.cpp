// Wayland accessibility in a build without AT-SPI2: there is never a bus.
#include "platform/wayland/wayland_accessibility.h"

namespace tavu::platform::wayland {

struct WaylandAccessibility::Bus {};

WaylandAccessibility::WaylandAccessibility() = default;
WaylandAccessibility::~WaylandAccessibility() = default;

AXElementRef WaylandAccessibility::createSystemWideElement() { return std::make_unique<AXElement>(); }

AXCopyResult WaylandAccessibility::copyAttributeValue(const AXElement&, std::string_view attribute) {
  return attributeValueWithoutBus(attribute);
}

AXTextExcerpt WaylandAccessibility::copyTextAroundSelection(const AXElement&, std::int64_t) {
  return {attributeValueWithoutBus("AXValue").error, {}, {}};
}

std::vector<AccessibleWindow> WaylandAccessibility::windows() { return {}; }

}  // namespace tavu::platform::wayland
