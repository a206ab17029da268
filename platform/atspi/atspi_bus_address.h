// Whether this process has any way to find the accessibility bus.
#pragma once

namespace tavu::platform::atspi {

/// True when the accessibility bus address can be learnt without starting
/// anything: AT_SPI_BUS_ADDRESS, a session bus (DBUS_SESSION_BUS_ADDRESS or
/// $XDG_RUNTIME_DIR/bus) or the AT_SPI_BUS property of the X root window.
/// Without one, libdbus would autolaunch a session bus as a side effect.
bool accessibilityBusFindable();

}  // namespace tavu::platform::atspi
