// The accessibility calls behind the seam: trust, secure input, the
// system-wide element and attribute copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
/// The text around the start of "AXSelectedTextRange" through
/// "AXNumberOfCharacters" and "AXStringForRange", without the whole value.
/// Nothing when the element offers neither: the caller reads the value.
std::optional<AXTextExcerpt> copyTextAroundSelection(const AXElement& element, std::int64_t radius);

}  // namespace tavu::platform::macos
