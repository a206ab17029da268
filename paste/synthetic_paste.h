// The keyboard side of a paste: bringing the target forward, waiting for the
// user to let go of Shift, Control and Option, and the synthetic Command-V.
#pragma once

#include <cstdint>

#include "paste/paste_chord.h"
#include "platform/platform.h"
#include "probes/accessibility_probes.h"

namespace tavu {

/// How long a paste may wait in all: for a busy application to tell whether
/// its field is a password field, and for the user to let go of modifiers.
inline constexpr std::uint64_t kPasteWaitBudgetNs = 1'500'000'000;

/// Asks the secure-field check again every 15 ms while it cannot tell, until
/// it can or the budget is spent; what was spent is taken off `budgetNs`.
SecureField waitForSecureFieldAnswer(platform::Platform& platform, std::uint64_t& budgetNs);

/// Asks the target to come forward when it runs and is not active, then
/// pauses 40 ms for it to take focus. Nothing happens (and no pause) otherwise.
void activateTargetIfInactive(platform::Platform& platform, std::int32_t targetPid);

/// Polls the held modifiers every 15 ms until none of Shift, Control and
/// Option, nor a stray modifier the shortcut would carry (Super on X11), is
/// down (true) or `budgetNs` (1.5 s unless a busy application took some of
/// it) have passed on the monotonic clock (false). The first check is
/// immediate.
bool waitForModifierRelease(platform::Platform& platform, std::uint64_t budgetNs = kPasteWaitBudgetNs);

/// Posts the paste chord (Command-V unless the target takes another; key
/// down, 12 ms, key up) at the HID event tap. False, with nothing posted, when
/// the source or either event cannot be made or the
/// TAVU_TEST_SIMULATE_CGEVENT_FAIL switch is on.
bool postPasteShortcut(platform::Platform& platform, PasteChord chord);

}  // namespace tavu
