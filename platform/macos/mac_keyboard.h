// Modifier state and synthetic key events (CGEventSource, CGEvent).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// CGEventSourceFlagsState(kCGEventSourceStateCombinedSessionState).
std::uint64_t currentModifierFlags();
/// CGEventSourceCreate(kCGEventSourceStateCombinedSessionState); nothing on failure.
std::unique_ptr<EventSource> createEventSource();
/// CGEventCreateKeyboardEvent from that source; nothing on failure.
std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource& source, std::uint16_t virtualKey, bool keyDown);
/// CGEventPost(kCGHIDEventTap, event).
void postEvent(KeyEvent& event);

}  // namespace tavu::platform::macos
