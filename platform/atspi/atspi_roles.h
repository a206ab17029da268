// AT-SPI roles as the macOS-style role names the core compares against.
#pragma once

#include <atspi/atspi.h>

#include <string_view>

namespace tavu::platform::atspi {

/// The role name reported as "AXRole". `singleLine` and `editable` are the
/// element's SINGLE_LINE and EDITABLE states: GTK 3 gives entries and text
/// views the same role, and editable documents stand for text areas.
std::string_view axRoleName(AtspiRole role, bool singleLine, bool editable);

/// Whether axRoleName needs the element's states for this role.
bool roleNameDependsOnStates(AtspiRole role);

/// The subrole of a terminal emulator's text.
inline constexpr std::string_view kTerminalSubrole = "AXTerminal";

/// The role name reported as "AXSubrole", or empty when the role has none:
/// "AXSecureTextField" for password fields, kTerminalSubrole for terminals.
std::string_view axSubroleName(AtspiRole role);

/// Whether the role is a password field, whose text is never read.
bool isPasswordRole(AtspiRole role);

/// Whether the role is a two- or three-state control read through its
/// CHECKED state (a checkbox, toggle or radio button, checkable menu item).
bool isToggleRole(AtspiRole role);

}  // namespace tavu::platform::atspi
