#include "platform/wayland/wayland_evdev_events.h"

#include <linux/input-event-codes.h>

namespace tavu::platform::wayland {
namespace {

// X keycodes are evdev codes shifted by 8.
constexpr unsigned kX11KeycodeOffset = 8;

// The X button number of a mouse button: left 1, middle 2, right 3, the side
// buttons from 8 on (4 to 7 are the scroll wheel's steps).
std::optional<unsigned> x11Button(std::uint16_t code) {
  switch (code) {
    case BTN_LEFT:
      return 1;
    case BTN_MIDDLE:
      return 2;
    case BTN_RIGHT:
      return 3;
    default:
      if (code >= BTN_SIDE && code <= BTN_TASK) return 8 + (code - BTN_SIDE);
      return std::nullopt;
  }
}

bool keyHeld(const std::uint8_t* bits, std::size_t size, unsigned code) {
  return code / 8 < size && (bits[code / 8] & (1u << (code % 8))) != 0;
}

}  // namespace

std::optional<x11::RawInput> rawInputForEvdev(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  if (type != EV_KEY) return std::nullopt;
  if (code >= BTN_MISC) {
    std::optional<unsigned> button = x11Button(code);
    if (!button || value != 1) return std::nullopt;
    return x11::RawInput{x11::RawInput::Kind::kButtonPress, *button};
  }
  if (code + kX11KeycodeOffset > 255) return std::nullopt;
  const auto kind = value == 0 ? x11::RawInput::Kind::kKeyRelease : x11::RawInput::Kind::kKeyPress;
  return x11::RawInput{kind, code + kX11KeycodeOffset};
}

HeldModifiers heldModifiersForKeyBits(const std::uint8_t* bits, std::size_t size) {
  HeldModifiers held;
  auto any = [&](unsigned a, unsigned b) { return keyHeld(bits, size, a) || keyHeld(bits, size, b); };
  if (any(KEY_LEFTSHIFT, KEY_RIGHTSHIFT)) held.flags |= kFlagShift;
  if (any(KEY_LEFTCTRL, KEY_RIGHTCTRL)) held.flags |= kFlagControl;
  if (any(KEY_LEFTALT, KEY_RIGHTALT)) held.flags |= kFlagOption;
  held.stray = any(KEY_LEFTMETA, KEY_RIGHTMETA);
  return held;
}

}  // namespace tavu::platform::wayland
