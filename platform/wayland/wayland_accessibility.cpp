// What Wayland accessibility answers in every build when no bus is there.
#include "platform/wayland/wayland_accessibility.h"

namespace tavu::platform::wayland {

AXCopyResult WaylandAccessibility::attributeValueWithoutBus(std::string_view attribute) {
  if (attribute == "AXFocusedUIElement") return {AXError::kNoValue, {}};
  return {AXError::kAttributeUnsupported, {}};
}

}  // namespace tavu::platform::wayland
