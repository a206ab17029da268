// The one table between X keycodes and macOS virtual key codes.
//
// Keycodes are physical: every current X server numbers keys with the evdev
// keycodes (Linux input code + 8), and macOS virtual key codes name positions
// on the ANSI keyboard, so the table holds whatever the layout. The keysym
// column is what the key carries on the base level of a US layout; posting a
// key looks it up in the current layout first, so a shortcut letter stays the
// same letter on AZERTY or Dvorak.
#pragma once

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tavu::platform::x11 {

struct KeyTableEntry {
  std::uint8_t x11Keycode;
  std::uint16_t macKeyCode;
  /// The US base-level keysym; 0 for keys found by keycode only.
  unsigned long keysym;
};

// clang-format off
inline constexpr KeyTableEntry kKeyTable[] = {
    // Letters.
    {38, 0x00, XK_a}, {56, 0x0B, XK_b}, {54, 0x08, XK_c}, {40, 0x02, XK_d}, {26, 0x0E, XK_e},
    {41, 0x03, XK_f}, {42, 0x05, XK_g}, {43, 0x04, XK_h}, {31, 0x22, XK_i}, {44, 0x26, XK_j},
    {45, 0x28, XK_k}, {46, 0x25, XK_l}, {58, 0x2E, XK_m}, {57, 0x2D, XK_n}, {32, 0x1F, XK_o},
    {33, 0x23, XK_p}, {24, 0x0C, XK_q}, {27, 0x0F, XK_r}, {39, 0x01, XK_s}, {28, 0x11, XK_t},
    {30, 0x20, XK_u}, {55, 0x09, XK_v}, {25, 0x0D, XK_w}, {53, 0x07, XK_x}, {29, 0x10, XK_y},
    {52, 0x06, XK_z},
    // Digits row.
    {10, 0x12, XK_1}, {11, 0x13, XK_2}, {12, 0x14, XK_3}, {13, 0x15, XK_4}, {14, 0x17, XK_5},
    {15, 0x16, XK_6}, {16, 0x1A, XK_7}, {17, 0x1C, XK_8}, {18, 0x19, XK_9}, {19, 0x1D, XK_0},
    // Punctuation.
    {20, 0x1B, XK_minus}, {21, 0x18, XK_equal}, {34, 0x21, XK_bracketleft}, {35, 0x1E, XK_bracketright},
    {47, 0x29, XK_semicolon}, {48, 0x27, XK_apostrophe}, {49, 0x32, XK_grave}, {51, 0x2A, XK_backslash},
    {59, 0x2B, XK_comma}, {60, 0x2F, XK_period}, {61, 0x2C, XK_slash}, {94, 0x0A, XK_less},
    // Editing and whitespace.
    {36, 0x24, XK_Return}, {23, 0x30, XK_Tab}, {65, 0x31, XK_space}, {22, 0x33, XK_BackSpace},
    {9, 0x35, XK_Escape}, {119, 0x75, XK_Delete}, {118, 0x72, XK_Insert}, {135, 0x6E, XK_Menu},
    // Navigation.
    {110, 0x73, XK_Home}, {115, 0x77, XK_End}, {112, 0x74, XK_Prior}, {117, 0x79, XK_Next},
    {113, 0x7B, XK_Left}, {114, 0x7C, XK_Right}, {116, 0x7D, XK_Down}, {111, 0x7E, XK_Up},
    // Modifiers, left then right, and Caps Lock.
    {50, 0x38, XK_Shift_L}, {62, 0x3C, XK_Shift_R}, {37, 0x3B, XK_Control_L}, {105, 0x3E, XK_Control_R},
    {64, 0x3A, XK_Alt_L}, {108, 0x3D, XK_Alt_R}, {133, 0x37, XK_Super_L}, {134, 0x36, XK_Super_R},
    {66, 0x39, XK_Caps_Lock},
    // Function keys.
    {67, 0x7A, XK_F1}, {68, 0x78, XK_F2}, {69, 0x63, XK_F3}, {70, 0x76, XK_F4}, {71, 0x60, XK_F5},
    {72, 0x61, XK_F6}, {73, 0x62, XK_F7}, {74, 0x64, XK_F8}, {75, 0x65, XK_F9}, {76, 0x6D, XK_F10},
    {95, 0x67, XK_F11}, {96, 0x6F, XK_F12}, {191, 0x69, XK_F13}, {192, 0x6B, XK_F14}, {193, 0x71, XK_F15},
    {194, 0x6A, XK_F16}, {195, 0x40, XK_F17}, {196, 0x4F, XK_F18}, {197, 0x50, XK_F19}, {198, 0x5A, XK_F20},
    // Keypad; Num Lock sits where the Mac keypad has Clear.
    {90, 0x52, XK_KP_0}, {87, 0x53, XK_KP_1}, {88, 0x54, XK_KP_2}, {89, 0x55, XK_KP_3}, {83, 0x56, XK_KP_4},
    {84, 0x57, XK_KP_5}, {85, 0x58, XK_KP_6}, {79, 0x59, XK_KP_7}, {80, 0x5B, XK_KP_8}, {81, 0x5C, XK_KP_9},
    {91, 0x41, XK_KP_Decimal}, {63, 0x43, XK_KP_Multiply}, {86, 0x45, XK_KP_Add}, {82, 0x4E, XK_KP_Subtract},
    {106, 0x4B, XK_KP_Divide}, {104, 0x4C, XK_KP_Enter}, {125, 0x51, XK_KP_Equal}, {77, 0x47, XK_Num_Lock},
    // Media.
    {121, 0x4A, XF86XK_AudioMute}, {122, 0x49, XF86XK_AudioLowerVolume}, {123, 0x48, XF86XK_AudioRaiseVolume},
    // Japanese and Korean keys, found by keycode only.
    {97, 0x5E, 0}, {132, 0x5D, 0}, {129, 0x5F, 0}, {130, 0x68, 0}, {131, 0x66, 0},
};
// clang-format on

namespace keymap_detail {

// X keycode -> index into kKeyTable + 1 (0: no entry), built at compile time.
constexpr std::array<std::uint8_t, 256> makeX11Index() {
  std::array<std::uint8_t, 256> index{};
  for (std::size_t i = 0; i < std::size(kKeyTable); ++i) {
    index[kKeyTable[i].x11Keycode] = static_cast<std::uint8_t>(i + 1);
  }
  return index;
}
inline constexpr std::array<std::uint8_t, 256> kX11Index = makeX11Index();

}  // namespace keymap_detail

/// The macOS virtual key code of an X keycode, or nothing for keys the table
/// does not know (multimedia keys beyond volume, Print, Pause, ...).
constexpr std::optional<std::uint16_t> macKeyCodeForX11Keycode(unsigned x11Keycode) {
  if (x11Keycode >= keymap_detail::kX11Index.size()) return std::nullopt;
  std::uint8_t slot = keymap_detail::kX11Index[x11Keycode];
  if (slot == 0) return std::nullopt;
  return kKeyTable[slot - 1].macKeyCode;
}

/// The table entry for a macOS virtual key code, or null.
constexpr const KeyTableEntry* keyTableEntryForMacKeyCode(std::uint16_t macKeyCode) {
  for (const KeyTableEntry& entry : kKeyTable) {
    if (entry.macKeyCode == macKeyCode) return &entry;
  }
  return nullptr;
}

}  // namespace tavu::platform::x11
