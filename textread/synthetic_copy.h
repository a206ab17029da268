// The synthetic copy shortcut that the selected-text reader falls back on.
#pragma once

#include "platform/platform.h"

namespace tavu {

/// Posts one Command-C key press (key down, 12 ms, key up) at the HID event
/// tap, to whatever application has keyboard focus. False, with nothing
/// posted, when the event source or either key event cannot be made.
bool postSyntheticCommandC(platform::Platform& platform);

/// The same for a terminal: Command+Shift+C (Control+Shift+C on X11), which
/// copies there, where Control-C would interrupt the running program.
bool postSyntheticTerminalCopy(platform::Platform& platform);

}  // namespace tavu
