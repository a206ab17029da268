#include "platform/x11/x11_keysym_lookup.h"

#include <X11/XKBlib.h>

#include <memory>

namespace tavu::platform::x11 {
namespace {

struct KeyboardDeleter {
  void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};
using KeyboardPtr = std::unique_ptr<XkbDescRec, KeyboardDeleter>;

// A key with fewer groups than the active one shows a group wrapped into its
// own range (the default out-of-range rule).
int effectiveGroup(XkbDescPtr keyboard, KeyCode keycode, int group) {
  int groups = XkbKeyNumGroups(keyboard, keycode);
  return groups == 0 ? -1 : group % groups;
}

// The lowest level of `group` on `keycode` that carries the keysym, or -1.
int levelOf(XkbDescPtr keyboard, KeyCode keycode, int group, KeySym keysym) {
  if (group < 0 || group >= XkbKeyNumGroups(keyboard, keycode)) return -1;
  int width = XkbKeyGroupWidth(keyboard, keycode, group);
  for (int level = 0; level < width; ++level) {
    if (XkbKeySymEntry(keyboard, keycode, level, group) == keysym) return level;
  }
  return -1;
}

struct Match {
  KeyCode keycode = 0;
  int level = XkbMaxShiftLevel + 1;
};

// The key with the lowest level in `group` (wrapped per key when `wrap`).
std::optional<KeyCode> bestInGroup(XkbDescPtr keyboard, int group, bool wrap, KeySym keysym) {
  Match best;
  for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code; ++keycode) {
    auto key = static_cast<KeyCode>(keycode);
    int keyGroup = wrap ? effectiveGroup(keyboard, key, group) : group;
    int level = levelOf(keyboard, key, keyGroup, keysym);
    if (level >= 0 && level < best.level) best = Match{key, level};
  }
  if (best.keycode == 0) return std::nullopt;
  return best.keycode;
}

}  // namespace

std::optional<KeyCode> keycodeForKeysym(Display* display, KeySym keysym) {
  KeyboardPtr keyboard(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
  if (!keyboard || keyboard->map == nullptr) return std::nullopt;
  XkbStateRec state{};
  int current = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
  if (auto keycode = bestInGroup(keyboard.get(), current, true, keysym)) return keycode;
  // Found only in another layout: pressing it in the current one still
  // triggers the shortcut in toolkits that match shortcuts across layouts.
  for (int group = 0; group < XkbNumKbdGroups; ++group) {
    if (group == current) continue;
    if (auto keycode = bestInGroup(keyboard.get(), group, false, keysym)) return keycode;
  }
  return std::nullopt;
}

}  // namespace tavu::platform::x11
