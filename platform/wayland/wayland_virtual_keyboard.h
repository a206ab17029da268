// Key events through zwp_virtual_keyboard_v1: one virtual keyboard for the
// process, with the seat's own keymap (or a standard one) uploaded once, real
// evdev key codes, and modifiers sent with the keyboard's modifiers request.
//
// The Command flag of an event becomes Control, the shortcut modifier here;
// Control, Shift and Option become Control, Shift and Alt. A letter is found
// by its keysym in the keymap, so Control-V stays Control-V on AZERTY or
// Dvorak. Each keyboard device has modifiers of its own, so keys the user
// holds on a real keyboard do not mix into ours.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_keymap.h"

namespace tavu::platform::wayland {

class VirtualKeyboard {
 public:
  /// Nothing when the compositor offers no virtual keyboard (KWin, mutter)
  /// or no keymap can be compiled.
  static std::unique_ptr<VirtualKeyboard> create(WaylandConnection& connection);
  /// Releases every key still held and destroys the keyboard.
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  /// Whether a macOS virtual key code can be posted at all.
  static bool canPost(std::uint16_t macKeyCode);
  /// Posts one press or release and waits until the compositor has it.
  void post(std::uint16_t macKeyCode, bool keyDown, std::uint64_t flags);

 private:
  struct HeldKey {
    Keymap::KeyPosition key;
    std::vector<std::pair<Keymap::KeyPosition, std::uint32_t>> addedModifiers;  // key, mask
  };
  VirtualKeyboard(WaylandConnection& connection, std::unique_ptr<Keymap> keymap)
      : connection_(connection), keymap_(std::move(keymap)) {}
  std::optional<Keymap::KeyPosition> keyFor(std::uint16_t macKeyCode) const;
  void sendKey(const Keymap::KeyPosition& key, bool pressed);
  void sendModifiers(std::uint32_t group);
  void press(std::uint16_t macKeyCode, std::uint64_t flags);
  void release(std::uint16_t macKeyCode);

  WaylandConnection& connection_;
  std::unique_ptr<Keymap> keymap_;
  void* keyboard_ = nullptr;  // the zwp_virtual_keyboard_v1, connection thread only
  std::mutex mutex_;          // one post at a time; guards what follows
  std::uint32_t depressed_ = 0;
  std::map<std::uint16_t, HeldKey> held_;
};

}  // namespace tavu::platform::wayland
