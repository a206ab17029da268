// A synthetic Command-<key> press, the way both the paste and the copy
// fallback send their shortcut.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tavu {

/// Posts key down, 12 ms, key up for a virtual key, both with exactly the
/// Command flag, at the HID event tap. False, with nothing posted, when the
/// event source or either event cannot be made; every handle is released on
/// return, whichever step fails.
bool postCommandShortcut(platform::Platform& platform, std::uint16_t virtualKey);

/// The same with exactly `flags` on both events (Command, Shift, ...).
bool postShortcut(platform::Platform& platform, std::uint16_t virtualKey, std::uint64_t flags);

}  // namespace tavu
