// The --stdio mode: the request server.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "wire/json_line_writer.h"

namespace tavu {

/// Serves the requests on standard input, answering on `out`. 1 when the
/// secret is missing or short; otherwise 0 once input ends, a shutdown was
/// served, or `out` was found closed.
std::int32_t runStdioServer(platform::Platform& platform, JsonLineWriter& out);

}  // namespace tavu
