// Terminal emulators by window class: which shortcut pastes there.
#include "platform/x11/x11_terminal_classes.h"

#include <gtest/gtest.h>

namespace tavu::platform::x11 {
namespace {

TEST(X11TerminalClasses, KnownEmulatorsByInstanceOrClass) {
  struct Case {
    const char* instance;
    const char* className;
    FocusedWindowKind kind;
  };
  const Case cases[] = {
      {"xterm", "XTerm", FocusedWindowKind::kSelectionTerminal},
      {"uxterm", "UXTerm", FocusedWindowKind::kSelectionTerminal},
      {"urxvt", "URxvt", FocusedWindowKind::kSelectionTerminal},
      {"xfce4-terminal", "Xfce4-terminal", FocusedWindowKind::kTerminal},
      {"gnome-terminal-server", "Gnome-terminal", FocusedWindowKind::kTerminal},
      {"konsole", "konsole", FocusedWindowKind::kTerminal},
      {"kitty", "kitty", FocusedWindowKind::kTerminal},
      {"Alacritty", "Alacritty", FocusedWindowKind::kTerminal},
      {"org.wezfurlong.wezterm", "org.wezfurlong.wezterm", FocusedWindowKind::kTerminal},
      {"foot", "foot", FocusedWindowKind::kTerminal},
      {"terminator", "Terminator", FocusedWindowKind::kTerminal},
      {"tilix", "Tilix", FocusedWindowKind::kTerminal},
      {"st-256color", "st-256color", FocusedWindowKind::kTerminal},
      // Editors and near misses are ordinary windows.
      {"mousepad", "Mousepad", FocusedWindowKind::kStandard},
      {"gnome-text-editor", "Gnome-text-editor", FocusedWindowKind::kStandard},
      {"xtermish", "Xtermish", FocusedWindowKind::kStandard},
      {"", "", FocusedWindowKind::kStandard},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowKindForClass(c.instance, c.className), c.kind) << c.instance << " / " << c.className;
  }
}

}  // namespace
}  // namespace tavu::platform::x11
