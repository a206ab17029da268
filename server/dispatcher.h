// Turns one request line into at most one response line: decoding, the
// version check, authentication and routing.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "wire/helper_state.h"
#include "wire/json_line_writer.h"

namespace tavu {

/// Handles one line (without its terminator) on the main thread, writing its
/// response to `out`. False only after the response to an authenticated
/// shutdown has been written.
bool handleStdioLine(platform::Platform& platform, JsonLineWriter& out, const std::string& line,
                     std::string_view expectedSecret, HelperState& state);
/// The same for a line the handler may consume: it is decoded where it lies
/// and a long text takes its memory.
bool handleStdioLine(platform::Platform& platform, JsonLineWriter& out, std::string&& line,
                     std::string_view expectedSecret, HelperState& state);

}  // namespace tavu
