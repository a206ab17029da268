#include "platform/x11/x11_terminal_classes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavu::platform::x11 {
namespace {

constexpr std::array<std::string_view, 3> kSelectionTerminals{"xterm", "uxterm", "urxvt"};

// Lower-case WM_CLASS names, instance or class, as the emulators set them.
constexpr std::array<std::string_view, 28> kTerminals{"gnome-terminal",
                                                      "gnome-terminal-server",
                                                      "kgx",
                                                      "org.gnome.console",
                                                      "xfce4-terminal",
                                                      "mate-terminal",
                                                      "lxterminal",
                                                      "tilix",
                                                      "com.gexperts.tilix",
                                                      "terminator",
                                                      "guake",
                                                      "sakura",
                                                      "roxterm",
                                                      "ptyxis",
                                                      "org.gnome.ptyxis",
                                                      "konsole",
                                                      "yakuake",
                                                      "kitty",
                                                      "alacritty",
                                                      "org.wezfurlong.wezterm",
                                                      "wezterm",
                                                      "foot",
                                                      "footclient",
                                                      "st",
                                                      "st-256color",
                                                      "terminology",
                                                      "qterminal",
                                                      "cool-retro-term"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view instanceName,
            std::string_view className) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
    return equalsIgnoringCase(name, instanceName) || equalsIgnoringCase(name, className);
  });
}

}  // namespace

FocusedWindowKind windowKindForClass(std::string_view instanceName, std::string_view className) {
  if (listed(kSelectionTerminals, instanceName, className)) return FocusedWindowKind::kSelectionTerminal;
  if (listed(kTerminals, instanceName, className)) return FocusedWindowKind::kTerminal;
  return FocusedWindowKind::kStandard;
}

}  // namespace tavu::platform::x11
