// Telling dictated text from the user's clipboard when several helpers share
// one clipboard (two parent applications, or a restarted parent whose old
// helper is still finishing). Our dictated text carries a mark naming the
// helper that holds the user's clipboard from before it; a clipboard given
// back carries none. A paste never saves another helper's dictated text as
// the user's clipboard, and a pending restore whose dictated text another
// helper pasted over still gives the user's clipboard back.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "wire/helper_state.h"

namespace tavu {

/// With the state's lock held: settles what a preserving paste's restore
/// brings back. Keeps the saved clipboard while the pasteboard still holds
/// our pending paste's text (also when another helper pasted over it,
/// naming us); saves the pasteboard when it holds anything else but another
/// helper's dictated text; for that, saves nothing and relays its mark.
/// False, with the state left as it was, when the pasteboard could not be
/// saved in full.
bool keepOrTakeSnapshot(HelperState& state, platform::Pasteboard& pasteboard);

/// With the state's lock held: this helper's own mark, made on first use.
const std::string& ownDictationMark(HelperState& state);

/// With the state's lock held: the mark our next dictated text carries.
std::string_view dictationMarkToWrite(HelperState& state);

/// With the state's lock held: whether the pasteboard holds dictated text
/// that names us as the keeper of the user's clipboard (another helper
/// pasted over ours and saved nothing).
bool holdsTextRelayedToUs(HelperState& state, platform::Pasteboard& pasteboard);

}  // namespace tavu
