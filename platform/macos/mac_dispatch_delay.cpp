#include "platform/macos/mac_dispatch_delay.h"

#include <limits>

namespace tavu::platform::macos {

std::int64_t delayUntil(std::uint64_t deadlineNs, std::uint64_t nowNs) {
  if (deadlineNs <= nowNs) return 0;
  const std::uint64_t wait = deadlineNs - nowNs;
  constexpr auto kLongest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(wait > kLongest ? kLongest : wait);
}

}  // namespace tavu::platform::macos
