// The "paste" operation: dictated text through the clipboard and a synthetic
// paste shortcut, with the user's clipboard given back afterwards.
#pragma once

#include "platform/platform.h"
#include "wire/helper_request.h"
#include "wire/helper_state.h"
#include "wire/response.h"

namespace tavu {

Response handlePasteRequest(platform::Platform& platform, const HelperRequest& request, HelperState& state);

}  // namespace tavu
