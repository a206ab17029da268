// Accessibility for the X11 backend through AT-SPI2: the system-wide element,
// the focused element and the attributes the core reads.
//
// libatspi runs on a thread of its own; callers on any thread hand it a
// request and wait at most about a second, so a stopped or hung application
// cannot hold the helper. No libatspi type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform::atspi {

class AtspiAccessibility {
 public:
  /// Connects to the accessibility bus; nothing when it cannot be reached
  /// within two seconds (normally 2-10 ms). Instances share one connection.
  static std::unique_ptr<AtspiAccessibility> open();

  ~AtspiAccessibility();
  AtspiAccessibility(const AtspiAccessibility&) = delete;
  AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

  /// AXUIElementCreateSystemWide.
  AXElementRef createSystemWideElement();

  /// AXUIElementCopyAttributeValue for the attributes the core reads:
  /// "AXFocusedUIElement" of the system-wide element (kNoValue when no
  /// accessible application has focus); "AXRole", "AXSubrole",
  /// "AXSelectedText", "AXValue", "AXSelectedTextRange" of an element. Other
  /// attributes: kAttributeUnsupported; an element from elsewhere:
  /// kIllegalArgument; an element whose application went away:
  /// kInvalidUIElement; no answer in time: kCannotComplete. Any thread.
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute);

  /// The text around the start of an element's selection, read as a range
  /// of the text rather than whole (Platform::copyTextAroundSelection). The
  /// same errors as copyAttributeValue's "AXValue". Any thread.
  AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius);

  /// A top-level window of an accessible application.
  struct Window {
    std::int32_t pid = 0;
    std::string title;
    bool active = false;
  };
  /// Every top-level window of the applications that answer in time; empty
  /// when none does. Any thread.
  std::vector<Window> windows();

  /// How focus answers were found and what is held, for tests and benchmarks.
  struct Diagnostics {
    std::int64_t focusEvents = 0;
    std::int64_t focusFromListener = 0;
    std::int64_t focusFromSearch = 0;
    std::int64_t activeWindowScans = 0;
    std::int64_t unresponsiveMarks = 0;
    /// References to accessibles held by this process (elements included),
    /// after every release queued so far has run.
    std::int64_t heldReferences = 0;
  };
  Diagnostics diagnostics();

 private:
  struct Impl;
  explicit AtspiAccessibility(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavu::platform::atspi
