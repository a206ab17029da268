// The Wayland desktop backend: the clipboard through data control, paste and
// copy chords through a virtual keyboard, accessibility through AT-SPI2.
//
// Chosen by what the compositor offers, not by its name: it needs a seat and
// a data-control manager (wlroots compositors and KWin offer one; mutter
// does not, and there the x11 backend works through XWayland).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace tavu::platform::wayland {

/// The Wayland platform, or the reason it cannot start.
struct WaylandStart {
  std::unique_ptr<Platform> platform;
  std::string failure;  // "" when `platform` is set
};

/// The Wayland platform on `socket` (empty: $WAYLAND_DISPLAY).
WaylandStart makeWaylandPlatform(const std::string& socket = "");

}  // namespace tavu::platform::wayland
