// The "read-cursor-context" operation: the text around the insertion point.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "wire/response.h"

namespace tavu {

Response handleReadCursorContextRequest(platform::Platform& platform, std::string_view id,
                                        std::int64_t protocolVersion);

}  // namespace tavu
