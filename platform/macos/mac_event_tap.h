// The listen-only event tap (CGEventTapCreate) on the main run loop.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// A session-level, head-inserted, listen-only tap for the events in `mask`,
/// its source on the main run loop; nothing when the system refuses one
/// (no Input Monitoring permission, for one).
std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback, void* userInfo);
/// CGEventTapEnable.
void enableEventTap(EventTap& tap, bool enable);
/// CGPreflightListenEventAccess.
bool preflightListenEventAccess();

}  // namespace tavu::platform::macos
