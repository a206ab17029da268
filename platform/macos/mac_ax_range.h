// A CFRange read out of an AXValue, in the seam's terms.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// CFRange's two CFIndex fields (signed and 64 bits wide on arm64 and x86_64).
struct CFRangeFields {
  std::int64_t location = 0;
  std::int64_t length = 0;
};

/// The seam's range: the same UTF-16 offsets, kept exactly, so the not-found
/// marker (kCFNotFound, -1) stays a negative location that the core turns
/// down rather than a huge unsigned offset.
AXRange toSeamRange(CFRangeFields range);

}  // namespace tavu::platform::macos
