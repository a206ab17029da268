#include "platform/macos/mac_tap_events.h"

namespace tavu::platform::macos {

std::optional<EventType> tapEventToDeliver(std::uint32_t cgEventType, std::uint64_t mask) {
  const auto type = static_cast<EventType>(cgEventType);
  if (type == EventType::kTapDisabledByTimeout || type == EventType::kTapDisabledByUserInput) return type;
  // A mask has 64 bits; shifting by more is undefined, and no such type is asked for.
  if (cgEventType >= 64) return std::nullopt;
  if ((mask & (std::uint64_t{1} << cgEventType)) == 0) return std::nullopt;
  return type;
}

}  // namespace tavu::platform::macos
