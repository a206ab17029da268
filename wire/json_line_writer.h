// The one writer of JSON lines to standard output, used by both long-running
// modes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wire/response.h"

namespace tavu {

/// One compact JSON object: control characters escaped, so the text holds no
/// line feed. Nothing when a text value is not valid UTF-8.
std::optional<std::string> serializeResponse(const Response& response);

/// Writes the response and a line feed to standard output, unbuffered, as one
/// write. A response that cannot be serialised is dropped. Never reports an
/// error; a failed write marks standard output as closed.
void emitTapJson(const Response& response);

/// Whether a write found standard output closed by the peer.
bool standardOutputClosed();

/// Tests capture the lines instead of writing to file descriptor 1; an empty
/// function restores the real output.
void setEmitSinkForTesting(std::function<void(std::string_view line)> sink);

}  // namespace tavu
