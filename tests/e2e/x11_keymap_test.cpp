// The key table between X keycodes and macOS virtual key codes (header-only,
// no display or X library needed).
#include "platform/x11/x11_keymap.h"

#include <gtest/gtest.h>

#include <set>

namespace tavu::platform::x11 {
namespace {

TEST(X11KeymapTest, EachKeyAppearsOnceOnEitherSide) {
  std::set<unsigned> x11Keycodes;
  std::set<unsigned> macKeyCodes;
  for (const KeyTableEntry& entry : kKeyTable) {
    EXPECT_TRUE(x11Keycodes.insert(entry.x11Keycode).second) << "X keycode " << int{entry.x11Keycode};
    EXPECT_TRUE(macKeyCodes.insert(entry.macKeyCode).second) << "mac key code " << entry.macKeyCode;
    EXPECT_EQ(macKeyCodeForX11Keycode(entry.x11Keycode), entry.macKeyCode);
    EXPECT_EQ(keyTableEntryForMacKeyCode(entry.macKeyCode), &entry);
  }
}

TEST(X11KeymapTest, KnownKeysMapToTheirMacPositions) {
  struct Case {
    unsigned x11Keycode;
    std::uint16_t macKeyCode;
    unsigned long keysym;
  };
  const Case cases[] = {
      {50, 56, XK_Shift_L},   {62, 60, XK_Shift_R},   {37, 59, XK_Control_L}, {105, 62, XK_Control_R},
      {64, 58, XK_Alt_L},     {108, 61, XK_Alt_R},    {133, 55, XK_Super_L},  {134, 54, XK_Super_R},
      {66, 57, XK_Caps_Lock}, {38, 0, XK_a},          {55, 9, XK_v},          {54, 8, XK_c},
      {52, 6, XK_z},          {29, 16, XK_y},         {10, 18, XK_1},         {19, 29, XK_0},
      {14, 23, XK_5},         {15, 22, XK_6},         {36, 36, XK_Return},    {23, 48, XK_Tab},
      {65, 49, XK_space},     {22, 51, XK_BackSpace}, {119, 117, XK_Delete},  {9, 53, XK_Escape},
      {49, 50, XK_grave},     {94, 10, XK_less},      {67, 122, XK_F1},       {96, 111, XK_F12},
      {113, 123, XK_Left},    {114, 124, XK_Right},   {116, 125, XK_Down},    {111, 126, XK_Up},
      {104, 76, XK_KP_Enter}, {90, 82, XK_KP_0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(macKeyCodeForX11Keycode(c.x11Keycode), c.macKeyCode) << "X keycode " << c.x11Keycode;
    const KeyTableEntry* entry = keyTableEntryForMacKeyCode(c.macKeyCode);
    ASSERT_NE(entry, nullptr) << "mac key code " << c.macKeyCode;
    EXPECT_EQ(entry->keysym, c.keysym) << "mac key code " << c.macKeyCode;
  }
}

TEST(X11KeymapTest, KeysOutsideTheTableHaveNoCode) {
  for (unsigned keycode : {0u, 8u, 107u, 127u, 255u, 256u, 1000u}) {
    EXPECT_EQ(macKeyCodeForX11Keycode(keycode), std::nullopt) << keycode;
  }
  EXPECT_EQ(keyTableEntryForMacKeyCode(63), nullptr) << "Fn never reaches X";
  EXPECT_EQ(keyTableEntryForMacKeyCode(179), nullptr);
}

}  // namespace
}  // namespace tavu::platform::x11
