// The --self-test mode: the pasteboard layer checked on a private pasteboard.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tavu {

/// 0 when every check passes, 1 at the first failed check.
std::int32_t runSelfTest(platform::Platform& platform);

}  // namespace tavu
