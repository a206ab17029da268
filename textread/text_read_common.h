// What the two text readers share: the secure-input check, the focused element,
// string attributes, the length limit on returned text and the failure shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "wire/response.h"
#include "wire/test_switches.h"

namespace tavu {

/// Secure keyboard input counts as on: the test switch, else the system.
bool secureInputIsOn(platform::Platform& platform);

/// The focused element ("AXFocusedUIElement" of the system-wide element), or
/// null when the copy fails or yields no element. The system-wide element is
/// released before this returns.
platform::AXElementRef copyFocusedElement(platform::Platform& platform);

/// The attribute's value when the copy succeeds and yields a string.
std::optional<std::string> copyStringAttribute(platform::Platform& platform,
                                               const platform::AXElement& element,
                                               std::string_view attribute);

/// The first `maxClusters` user-perceived characters of `text`, as well-formed
/// UTF-8 (ill-formed bytes become U+FFFD). Only the kept prefix is copied.
std::string limitToGraphemes(std::string_view text, std::size_t maxClusters);

/// A failure of a text reader: "v", "id", "ok" false, "code", "text" "".
Response textReadFailure(std::int64_t protocolVersion, std::string_view id, std::string_view code);

}  // namespace tavu
