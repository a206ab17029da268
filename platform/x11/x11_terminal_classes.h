// Terminal emulators known by their window class, for the paste and copy
// shortcuts they take.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace tavu::platform::x11 {

/// The kind of window by its WM_CLASS instance and class names (compared
/// without regard to case):
///  - kSelectionTerminal: xterm and urxvt, which paste only PRIMARY, with
///    Shift+Insert, by default;
///  - kTerminal: terminals that paste the clipboard with Control+Shift+V and
///    copy with Control+Shift+C: the VTE-based ones (GNOME Terminal, GNOME
///    Console, xfce4-terminal, MATE Terminal, LXTerminal, Tilix, Terminator,
///    Guake, Sakura, ROXTerm, Ptyxis), Konsole, Yakuake, kitty, Alacritty,
///    WezTerm, foot, st, Terminology, QTerminal, Cool Retro Term;
///  - kStandard: anything else.
FocusedWindowKind windowKindForClass(std::string_view instanceName, std::string_view className);

}  // namespace tavu::platform::x11
