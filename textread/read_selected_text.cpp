#include "textread/read_selected_text.h"

namespace tavu {

// Placeholder until text reading lands.
Response handleReadSelectedTextRequest(platform::Platform&, HelperState&, std::string_view id, bool,
                                       std::int64_t protocolVersion) {
  return baseResponse(protocolVersion, id, false).set("code", "no_selection").set("text", "");
}

}  // namespace tavu
