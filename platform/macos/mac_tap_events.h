// Which of the events a listen-only event tap sees are handed to the core.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// The seam's event type for a CGEventType the tap reported, when the core
/// asked for it: a type whose bit is set in `mask` (bit n = type n), or one of
/// the two tap-disabled notices, which the system sends whatever the mask
/// says and which the core needs to switch the tap back on. Nothing else.
std::optional<EventType> tapEventToDeliver(std::uint32_t cgEventType, std::uint64_t mask);

}  // namespace tavu::platform::macos
