// Wayland accessibility through AT-SPI2, opened on first use so that modes
// which never read text never pay for it.
#include <mutex>

#include "platform/atspi/atspi_accessibility.h"
#include "platform/wayland/wayland_accessibility.h"

namespace tavu::platform::wayland {

struct WaylandAccessibility::Bus {
  std::once_flag opened;
  std::unique_ptr<atspi::AtspiAccessibility> accessibility;

  atspi::AtspiAccessibility* get() {
    std::call_once(opened, [this] { accessibility = atspi::AtspiAccessibility::open(); });
    return accessibility.get();
  }
};

WaylandAccessibility::WaylandAccessibility() : bus_(std::make_unique<Bus>()) {}
WaylandAccessibility::~WaylandAccessibility() = default;

AXElementRef WaylandAccessibility::createSystemWideElement() {
  if (auto* accessibility = bus_->get()) return accessibility->createSystemWideElement();
  return std::make_unique<AXElement>();
}

AXTextExcerpt WaylandAccessibility::copyTextAroundSelection(const AXElement& element, std::int64_t radius) {
  if (auto* accessibility = bus_->get()) {
    AXTextExcerpt excerpt = accessibility->copyTextAroundSelection(element, radius);
    if (excerpt.error != AXError::kIllegalArgument) return excerpt;
  }
  return {attributeValueWithoutBus("AXValue").error, {}, {}};
}

AXCopyResult WaylandAccessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
  if (auto* accessibility = bus_->get()) {
    AXCopyResult result = accessibility->copyAttributeValue(element, attribute);
    // An element made before the bus could be reached is no accessible
    // object: there is simply no focused element.
    if (result.error != AXError::kIllegalArgument) return result;
  }
  return attributeValueWithoutBus(attribute);
}

std::vector<AccessibleWindow> WaylandAccessibility::windows() {
  std::vector<AccessibleWindow> out;
  if (auto* accessibility = bus_->get()) {
    for (auto& window : accessibility->windows())
      out.push_back({window.pid, std::move(window.title), window.active});
  }
  return out;
}

}  // namespace tavu::platform::wayland
