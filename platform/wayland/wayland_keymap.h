// The keymap our virtual keyboard uploads, compiled by xkbcommon: the seat's
// own keymap where the compositor shows it, else a standard one from the
// layout names (XKB_DEFAULT_LAYOUT and friends, else xkbcommon's default).
// Never a keymap made up per character: toolkits misread those.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace tavu::platform::wayland {

class Keymap {
 public:
  /// From the text of a keymap (the seat's); nothing when it does not compile.
  static std::unique_ptr<Keymap> fromText(const std::string& text);
  /// From layout names; empty fields take the environment's or the default.
  static std::unique_ptr<Keymap> fromNames(const std::string& layout = "", const std::string& variant = "");
  ~Keymap();
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;

  /// The keymap as text, to upload.
  std::string text() const;
  /// Where a keysym sits: the key's evdev code (xkb keycode - 8) and the
  /// layout (group) it is found in.
  struct KeyPosition {
    std::uint32_t evdevCode = 0;
    std::uint32_t layout = 0;
  };
  /// The key that carries `keysym`: the first layout first, within a layout
  /// the lowest level, within a level the lowest keycode. Nothing when no key
  /// carries it.
  std::optional<KeyPosition> keyForKeysym(std::uint32_t keysym) const;
  /// The modifier mask of a named modifier ("Control", "Shift", "Mod1"), 0
  /// when the keymap has no such modifier.
  std::uint32_t modifierMask(const char* name) const;

 private:
  Keymap(xkb_context* context, xkb_keymap* keymap) : context_(context), keymap_(keymap) {}
  xkb_context* context_;
  xkb_keymap* keymap_;
};

}  // namespace tavu::platform::wayland
