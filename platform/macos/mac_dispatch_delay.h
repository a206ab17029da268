// Turning the seam's absolute deadlines into dispatch_time offsets.
#pragma once

#include <cstdint>

namespace tavu::platform::macos {

/// The wait from `nowNs` until `deadlineNs` on the uptime clock, as the signed
/// offset dispatch_time takes: 0 once the deadline has passed (an unsigned
/// difference would wrap to centuries), and at most INT64_MAX (a larger one
/// would turn negative and run the work at once).
std::int64_t delayUntil(std::uint64_t deadlineNs, std::uint64_t nowNs);

}  // namespace tavu::platform::macos
