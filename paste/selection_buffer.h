// Borrowing the selection buffer (X11 PRIMARY) for a paste with Shift+Insert
// and giving it back, the way the clipboard is borrowed: the user's selection
// is saved once for pastes in quick succession, our text goes on it marked
// transient, and it comes back with the clipboard unless someone selected
// something new meanwhile.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "wire/helper_state.h"

namespace tavu {

/// Puts the text on the selection buffer with the paste's dictation mark,
/// saving what it held first when `preserve` is on (unless it still holds the
/// previous paste's text: then that paste's save stands; nor when it holds
/// another helper's dictated text, which is not the user's). Takes the
/// state's lock for the bookkeeping.
void lendSelectionBuffer(HelperState& state, platform::Pasteboard& selection,
                         const platform::SharedBytes& text, bool preserve, std::string_view dictationMark);

/// With the state's lock held: takes the saved selection out of the state
/// and writes it back when the buffer still holds our text. Does nothing
/// when nothing was saved.
void giveSelectionBufferBack(platform::Platform& platform, HelperState& state);

/// With the state's lock held: forgets the saved selection; our text, if we
/// wrote it, stays on the buffer.
void forgetSelectionBuffer(HelperState& state);

}  // namespace tavu
