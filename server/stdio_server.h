// The --stdio mode: the request server.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tavu {

/// 1 when the secret is missing or short; otherwise 0 once input ends or a
/// shutdown was served.
std::int32_t runStdioServer(platform::Platform& platform);

}  // namespace tavu
