#include "paste/paste_request.h"

namespace tavu {

// Placeholder until the paste request lands.
Response handlePasteRequest(platform::Platform&, const HelperRequest& request, HelperState&) {
  return baseResponse(1, request.id, false);
}

}  // namespace tavu
