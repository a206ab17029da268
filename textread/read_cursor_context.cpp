#include "textread/read_cursor_context.h"

namespace tavu {

// Placeholder until text reading lands.
Response handleReadCursorContextRequest(platform::Platform&, std::string_view id, std::int64_t protocolVersion) {
  return baseResponse(protocolVersion, id, false).set("code", "no_focus").set("text", "");
}

}  // namespace tavu
