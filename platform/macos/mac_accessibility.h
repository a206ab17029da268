// The accessibility calls behind the seam: trust, secure input, the
// system-wide element and attribute copies.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// AXIsProcessTrusted.
bool isProcessTrusted();
/// IsSecureEventInputEnabled.
bool isSecureEventInputEnabled();
/// AXUIElementCreateSystemWide, with the messaging timeout set on it, which
/// for the system-wide element bounds every accessibility call the process makes.
AXElementRef createSystemWideElement();
/// AXUIElementCopyAttributeValue, the value sorted into the seam's kinds.
AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);

}  // namespace tavu::platform::macos
