// The "paste" operation: dictated text through the clipboard and a synthetic
// paste shortcut, with the user's clipboard given back afterwards.
#pragma once

#include "platform/platform.h"
#include "wire/helper_request.h"
#include "wire/helper_state.h"
#include "wire/response.h"

namespace tavu {

/// The request is taken whole: its text goes on to the clipboard without a
/// copy (move it in; a copy of a lvalue costs the text's size once more).
Response handlePasteRequest(platform::Platform& platform, HelperRequest request, HelperState& state);

}  // namespace tavu
