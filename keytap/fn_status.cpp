#include "keytap/fn_status.h"

namespace tavu {

// Placeholder until the fn-status request lands.
Response handleFnStatusRequest(platform::Platform&, std::string_view id, std::int64_t protocolVersion) {
  return baseResponse(protocolVersion, id, true);
}

}  // namespace tavu
