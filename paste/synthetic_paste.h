// The keyboard side of a paste: bringing the target forward, waiting for the
// user to let go of Shift, Control and Option, and the synthetic Command-V.
#pragma once

#include <cstdint>

#include "paste/paste_chord.h"
#include "platform/platform.h"

namespace tavu {

/// Asks the target to come forward when it runs and is not active, then
/// pauses 40 ms for it to take focus. Nothing happens (and no pause) otherwise.
void activateTargetIfInactive(platform::Platform& platform, std::int32_t targetPid);

/// Polls the held modifiers every 15 ms until none of Shift, Control and
/// Option is down (true) or 1.5 s have passed on the monotonic clock (false).
/// The first check is immediate.
bool waitForModifierRelease(platform::Platform& platform);

/// Posts the paste chord (Command-V unless the target takes another; key
/// down, 12 ms, key up) at the HID event tap. False, with nothing posted, when
/// the source or either event cannot be made or the
/// TAVU_TEST_SIMULATE_CGEVENT_FAIL switch is on.
bool postPasteShortcut(platform::Platform& platform, PasteChord chord);

}  // namespace tavu
