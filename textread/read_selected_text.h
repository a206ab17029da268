// The "read-selected-text" operation: the selection through accessibility,
// else through a synthetic copy shortcut with the clipboard put back.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "wire/helper_state.h"
#include "wire/response.h"

namespace tavu {

/// The state is needed so a copy fallback does not lose the clipboard that a
/// paste's pending restore is waiting to bring back.
Response handleReadSelectedTextRequest(platform::Platform& platform, HelperState& state, std::string_view id,
                                       bool allowCmdCFallback, std::int64_t protocolVersion);

}  // namespace tavu
