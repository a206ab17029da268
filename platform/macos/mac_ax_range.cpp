#include "platform/macos/mac_ax_range.h"

namespace tavu::platform::macos {

AXRange toSeamRange(CFRangeFields range) { return AXRange{range.location, range.length}; }

}  // namespace tavu::platform::macos
