// The "fn-status" operation: permissions and the Fn-key preference.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "wire/response.h"

namespace tavu {

Response handleFnStatusRequest(platform::Platform& platform, std::string_view id,
                               std::int64_t protocolVersion);

}  // namespace tavu
