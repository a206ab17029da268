// The keyboard: modifier flags of the state now, and key events posted
// through XTest.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tavu::platform::x11 {

/// The flags of the modifiers in effect now: Shift, Control, Alt as Option and
/// Super as Command, found through the server's modifier mapping (whichever
/// ModN holds Alt or Super). Caps Lock and Num Lock never count.
std::uint64_t currentModifierFlags(Display* display);

/// Whether a modifier is in effect that an injected key event would carry and
/// no flag can express: Super, Hyper, AltGr (anything but Shift, Control, Alt,
/// Caps Lock and Num Lock). X puts every modifier in effect into the state of
/// an XTest event, and no client can release a key that another device holds.
bool foreignModifiersHeld(Display* display);

/// Posts key events through XTest. The Command flag of an event becomes
/// Control, the shortcut modifier here; Control, Shift and Option flags become
/// Control, Shift and Alt. A modifier the event needs is pressed before the key
/// unless it is already in effect, and released after the key's release; a
/// held modifier key the flags leave out (Shift, Alt, Super...) is released
/// before the key and pressed again after the key's release. X drops the
/// release of a key held on another device (a physical keyboard), so only
/// keys held through XTest can be let go this way.
class KeyInjector {
 public:
  explicit KeyInjector(Display* display) : display_(display) {}
  /// Releases every key, and every modifier, this injector still holds down.
  ~KeyInjector();
  KeyInjector(const KeyInjector&) = delete;
  KeyInjector& operator=(const KeyInjector&) = delete;

  /// Whether a macOS virtual key code can be posted at all.
  static bool canPost(std::uint16_t macKeyCode);
  /// Whether a macOS virtual key code names a modifier key (Command, Shift,
  /// Caps Lock, Option, Control, Fn).
  static bool isModifierKey(std::uint16_t macKeyCode) { return macKeyCode >= 0x36 && macKeyCode <= 0x3F; }

  /// Posts one key press or release and waits until the server has it.
  void post(std::uint16_t macKeyCode, bool keyDown, std::uint64_t flags);

 private:
  struct PressedKey {
    KeyCode keycode = 0;
    std::vector<KeyCode> addedModifiers;     // pressed for this key, in order
    std::vector<KeyCode> releasedModifiers;  // held keys let go for it, pressed again after
  };

  void press(std::uint16_t macKeyCode, std::uint64_t flags);
  void release(std::uint16_t macKeyCode);
  std::optional<KeyCode> keycodeFor(std::uint16_t macKeyCode);

  Display* display_;
  std::mutex mutex_;
  std::map<std::uint16_t, PressedKey> pressed_;
};

}  // namespace tavu::platform::x11
