// Finding the key that produces a keysym in the keyboard's current layout.
#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace tavu::platform::x11 {

/// The keycode whose key carries `keysym`, walking every group and shift level
/// of the server's keyboard map: the current group first, then the others;
/// within a group the lowest level. Nothing when no key carries it.
std::optional<KeyCode> keycodeForKeysym(Display* display, KeySym keysym);

}  // namespace tavu::platform::x11
