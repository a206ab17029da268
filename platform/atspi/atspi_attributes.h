// The accessibility attributes the core reads, answered from AT-SPI on the
// session thread.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/atspi/atspi_handles.h"
#include "platform/platform.h"

namespace tavu::platform::atspi {

class AtspiContext;

/// One attribute read as the session thread produced it. The caller turns it
/// into an AXCopyResult, the element into an AXElement of its own.
struct AttributeOutcome {
  AXError error = AXError::kNoValue;
  std::variant<std::monostate, std::string, AXRange, AXNumber, AccessibleRef> value;
};

/// Reads `attribute` of `element`, or of the system-wide element when
/// `element` is nullptr:
///  - system-wide "AXFocusedUIElement": the focused accessible (kNoValue: none);
///  - "AXRole" / "AXSubrole": macOS-style names; password fields are
///    "AXSecureTextField" in both, other elements have no subrole (kNoValue);
///  - "AXSelectedText": the first selection's text, "" when nothing is selected;
///  - "AXValue": the whole text of a text element, else a number (the checked
///    state 0/1/2 of a toggle, the current value of a Value element);
///  - "AXSelectedTextRange": the first selection, or the caret with length 0,
///    in UTF-16 code units.
/// The text of password fields is never read: kNoValue. Other attributes are
/// kAttributeUnsupported. Searches for the focused element stop at `deadline`.
AttributeOutcome readAttribute(AtspiContext& context, AtspiAccessible* element, std::string_view attribute,
                               std::chrono::steady_clock::time_point deadline);

/// The text of `element` around the start of its selection, read as a range
/// (readTextAroundSelection). Password fields: kNoValue; an element without
/// text (a checkbox, a slider): kAttributeUnsupported.
AXTextExcerpt readTextAround(AtspiContext& context, AtspiAccessible* element, std::int64_t radius);

}  // namespace tavu::platform::atspi
