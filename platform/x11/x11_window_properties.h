// Reading window properties and walking the window tree, failure-tolerant:
// windows vanish between two requests, so every read may come back empty.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace tavu::platform::x11 {

/// The 32-bit items of a property of `type` (any type when AnyPropertyType).
std::vector<unsigned long> readCardinals(Display* display, Window window, Atom property, Atom type);

/// The first 32-bit item of a property, or nothing.
std::optional<unsigned long> readCardinal(Display* display, Window window, Atom property, Atom type);

/// An 8-bit text property as UTF-8 (STRING, the ICCCM's Latin-1, is
/// converted); nothing when absent or not 8-bit.
std::optional<std::string> readText(Display* display, Window window, Atom property);

/// Whether the window has the property at all.
bool hasProperty(Display* display, Window window, Atom property);

/// The window's parent, or nothing when the window is gone or is the root.
std::optional<Window> parentOf(Display* display, Window window);

/// The window's children, bottom of the stack first; empty when gone.
std::vector<Window> childrenOf(Display* display, Window window);

/// Whether the window is mapped and all its ancestors are.
bool isViewable(Display* display, Window window);

}  // namespace tavu::platform::x11
