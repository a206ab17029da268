// Helpers shared by the AT-SPI end-to-end tests: reading attributes through
// AtspiAccessibility and waiting (with a bound) for the desktop to settle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atspi/atspi_accessibility.h"
#include "platform/platform.h"

namespace tavu::test {

using platform::AXCopyResult;
using platform::AXElement;
using platform::AXElementRef;
using platform::atspi::AtspiAccessibility;

/// The focused element, or nullptr when there is none.
AXElementRef focusedElement(AtspiAccessibility& ax);

/// The attribute as a string, or nothing when it is not one.
std::optional<std::string> stringAttribute(AtspiAccessibility& ax, const AXElement& element,
                                           std::string_view attribute);

/// The focused element's role; "" when nothing is focused.
std::string focusedRole(AtspiAccessibility& ax);

/// What a copy yielded, for failure messages: "error -25212", "string \"x\"", ...
std::string describe(const AXCopyResult& result);

/// Polls `condition` until it holds or about ten seconds pass. For waiting on
/// other processes (a window appearing on the bus, focus events), not for
/// measuring time.
bool eventually(const std::function<bool()>& condition);

}  // namespace tavu::test
