#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>

#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_keymap.h"
#include "platform/x11/x11_keysym_lookup.h"

namespace tavu::platform::x11 {
namespace {

constexpr std::uint16_t kMacShift = 0x38;
constexpr std::uint16_t kMacControl = 0x3B;
constexpr std::uint16_t kMacOption = 0x3A;

// Which modifier mask bits carry Alt, Super and Num Lock on this server.
struct ModifierBits {
  unsigned alt = 0;
  unsigned super = 0;
  unsigned numLock = 0;
};

struct ModifierMapDeleter {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

void classifyKeysym(KeySym keysym, unsigned bit, ModifierBits& bits) {
  if (keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R) bits.alt |= bit;
  if (keysym == XK_Super_L || keysym == XK_Super_R) bits.super |= bit;
  if (keysym == XK_Num_Lock) bits.numLock |= bit;
}

// Reads the modifier mapping and the keysyms of its keys afresh, so a layout
// change is seen at once.
ModifierBits resolveModifierBits(Display* display) {
  ModifierBits bits;
  std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display));
  int minKeycode = 0;
  int maxKeycode = 0;
  XDisplayKeycodes(display, &minKeycode, &maxKeycode);
  int perKeycode = 0;
  XPtr<KeySym> keysyms(XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode),
                                           maxKeycode - minKeycode + 1, &perKeycode));
  if (!map || !keysyms) return bits;
  for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
    for (int slot = 0; slot < map->max_keypermod; ++slot) {
      int keycode = map->modifiermap[modifier * map->max_keypermod + slot];
      if (keycode < minKeycode || keycode > maxKeycode) continue;
      const KeySym* row = keysyms.get() + static_cast<std::ptrdiff_t>(keycode - minKeycode) * perKeycode;
      for (int level = 0; level < perKeycode; ++level) classifyKeysym(row[level], 1u << modifier, bits);
    }
  }
  return bits;
}

// The keys down now that are mapped to one of the modifiers in `mask`.
std::vector<KeyCode> heldModifierKeys(Display* display, unsigned mask) {
  std::vector<KeyCode> held;
  std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display));
  char keys[32] = {};
  if (!map || !XQueryKeymap(display, keys)) return held;
  for (int modifier = ShiftMapIndex; modifier <= Mod5MapIndex; ++modifier) {
    if ((mask & (1u << modifier)) == 0) continue;
    for (int slot = 0; slot < map->max_keypermod; ++slot) {
      KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + slot];
      bool down = keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
      if (down && std::find(held.begin(), held.end(), keycode) == held.end()) held.push_back(keycode);
    }
  }
  return held;
}

unsigned effectiveModifiers(Display* display) {
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return 0;
  return state.mods;
}

}  // namespace

std::uint64_t currentModifierFlags(Display* display) {
  ModifierBits bits = resolveModifierBits(display);
  unsigned mods = effectiveModifiers(display) & ~(LockMask | bits.numLock);
  std::uint64_t flags = 0;
  if (mods & ShiftMask) flags |= kFlagShift;
  if (mods & ControlMask) flags |= kFlagControl;
  if (mods & bits.alt) flags |= kFlagOption;
  if (mods & bits.super) flags |= kFlagCommand;
  return flags;
}

bool foreignModifiersHeld(Display* display) {
  unsigned mods = effectiveModifiers(display) & ~(ShiftMask | ControlMask | LockMask) & 0xFF;
  if (mods == 0) return false;  // the common case, without reading the mapping
  ModifierBits bits = resolveModifierBits(display);
  return (mods & ~(bits.alt | bits.numLock)) != 0;
}

KeyInjector::~KeyInjector() {
  std::lock_guard lock(mutex_);
  if (pressed_.empty()) return;
  while (!pressed_.empty()) release(pressed_.begin()->first);
  XSync(display_, False);
}

bool KeyInjector::canPost(std::uint16_t macKeyCode) {
  return keyTableEntryForMacKeyCode(macKeyCode) != nullptr;
}

void KeyInjector::post(std::uint16_t macKeyCode, bool keyDown, std::uint64_t flags) {
  std::lock_guard lock(mutex_);
  if (keyDown) {
    press(macKeyCode, flags);
  } else {
    release(macKeyCode);
  }
  // Errors (a keycode the server refuses) surface here and are ignored; the
  // events already queued stay in order. Events nobody reads are dropped.
  XSync(display_, True);
}

// The key carrying the table's keysym in the current layout, else the key at
// the table's position.
std::optional<KeyCode> KeyInjector::keycodeFor(std::uint16_t macKeyCode) {
  const KeyTableEntry* entry = keyTableEntryForMacKeyCode(macKeyCode);
  if (entry == nullptr) return std::nullopt;
  if (entry->keysym != 0) {
    if (auto keycode = keycodeForKeysym(display_, entry->keysym)) return keycode;
  }
  return static_cast<KeyCode>(entry->x11Keycode);
}

void KeyInjector::press(std::uint16_t macKeyCode, std::uint64_t flags) {
  std::optional<KeyCode> keycode = keycodeFor(macKeyCode);
  if (!keycode) return;
  struct Needed {
    bool wanted;
    unsigned mask;
    std::uint16_t macKeyCode;
  };
  ModifierBits bits = resolveModifierBits(display_);
  const Needed needed[] = {
      {(flags & (kFlagCommand | kFlagControl)) != 0, ControlMask, kMacControl},
      {(flags & kFlagShift) != 0, ShiftMask, kMacShift},
      {(flags & kFlagOption) != 0, bits.alt, kMacOption},
  };
  // Exactly the flags asked for: a Shift or Super the user holds would turn
  // Control-C into another shortcut (a browser's inspector). Held modifier
  // keys go up around the key and down again after it.
  unsigned wantedMask = LockMask | bits.numLock;
  for (const Needed& modifier : needed) wantedMask |= modifier.wanted ? modifier.mask : 0;
  PressedKey& key = pressed_[macKeyCode];
  key.keycode = *keycode;
  if (!isModifierKey(macKeyCode)) key.releasedModifiers = heldModifierKeys(display_, 0xFF & ~wantedMask);
  for (KeyCode held : key.releasedModifiers) XTestFakeKeyEvent(display_, held, False, CurrentTime);
  unsigned inEffect = effectiveModifiers(display_);
  for (const Needed& modifier : needed) {
    if (!modifier.wanted || (modifier.mask != 0 && (inEffect & modifier.mask) != 0)) continue;
    std::optional<KeyCode> modifierKey = keycodeFor(modifier.macKeyCode);
    if (!modifierKey) continue;
    XTestFakeKeyEvent(display_, *modifierKey, True, CurrentTime);
    key.addedModifiers.push_back(*modifierKey);
  }
  XTestFakeKeyEvent(display_, *keycode, True, CurrentTime);
}

void KeyInjector::release(std::uint16_t macKeyCode) {
  auto it = pressed_.find(macKeyCode);
  if (it == pressed_.end()) {
    if (std::optional<KeyCode> keycode = keycodeFor(macKeyCode)) {
      XTestFakeKeyEvent(display_, *keycode, False, CurrentTime);
    }
    return;
  }
  XTestFakeKeyEvent(display_, it->second.keycode, False, CurrentTime);
  for (auto modifier = it->second.addedModifiers.rbegin(); modifier != it->second.addedModifiers.rend();
       ++modifier) {
    XTestFakeKeyEvent(display_, *modifier, False, CurrentTime);
  }
  for (KeyCode held : it->second.releasedModifiers) XTestFakeKeyEvent(display_, held, True, CurrentTime);
  pressed_.erase(it);
}

}  // namespace tavu::platform::x11
