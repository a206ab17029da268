#include "platform/wayland/wayland_virtual_keyboard.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/x11/x11_keymap.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace tavu::platform::wayland {
namespace {

using KeyPosition = Keymap::KeyPosition;

constexpr std::uint32_t kEvdevOffset = 8;
constexpr std::uint16_t kMacControl = 0x3B;
constexpr std::uint16_t kMacShift = 0x38;
constexpr std::uint16_t kMacOption = 0x3A;

std::uint32_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1'000'000);
}

// The seat keyboard's keymap text, read once while creating ours.
struct SeatKeymap {
  std::string text;
};

void keymapEvent(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      const char* text = static_cast<const char*>(mapped);
      static_cast<SeatKeymap*>(data)->text.assign(text, ::strnlen(text, size));
      ::munmap(mapped, size);
    }
  }
  ::close(fd);
}
void enterEvent(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void leaveEvent(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void keyEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void modifiersEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) {}
void repeatInfoEvent(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {keymapEvent, enterEvent,     leaveEvent,
                                                keyEvent,    modifiersEvent, repeatInfoEvent};

// The layout the user types with: the seat's keymap where the compositor
// shows one, else a standard keymap from the layout names.
std::unique_ptr<Keymap> userKeymap(WaylandConnection& connection) {
  SeatKeymap seatKeymap;
  if (connection.seatCapabilities() & WL_SEAT_CAPABILITY_KEYBOARD) {
    connection.run([&connection, &seatKeymap] {
      wl_keyboard* keyboard = wl_seat_get_keyboard(connection.seat());
      wl_keyboard_add_listener(keyboard, &kKeyboardListener, &seatKeymap);
      wl_display_roundtrip(connection.display());
      if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(keyboard);
      } else {
        wl_keyboard_destroy(keyboard);
      }
    });
  }
  if (!seatKeymap.text.empty()) {
    if (auto keymap = Keymap::fromText(seatKeymap.text)) return keymap;
  }
  return Keymap::fromNames();
}

// The keymap's text in a sealed memory file, as the keymap request wants it.
int keymapFile(const std::string& text) {
  int fd = ::memfd_create("tavu-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  const std::size_t size = text.size() + 1;  // with its terminating NUL
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::pwrite(fd, text.c_str(), size, 0) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::create(WaylandConnection& connection) {
  if (connection.seat() == nullptr || !connection.offers("zwp_virtual_keyboard_manager_v1")) return nullptr;
  std::unique_ptr<Keymap> keymap = userKeymap(connection);
  if (!keymap) return nullptr;
  const std::string text = keymap->text();
  int fd = keymapFile(text);
  if (fd < 0) return nullptr;
  std::unique_ptr<VirtualKeyboard> keyboard(new VirtualKeyboard(connection, std::move(keymap)));
  VirtualKeyboard* raw = keyboard.get();
  bool made = connection.run([raw, &connection, fd, size = text.size() + 1] {
    auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection.bind("zwp_virtual_keyboard_manager_v1", &zwp_virtual_keyboard_manager_v1_interface, 1));
    if (manager == nullptr) return;
    auto* virtualKeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection.seat());
    zwp_virtual_keyboard_v1_keymap(virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    zwp_virtual_keyboard_manager_v1_destroy(manager);
    raw->keyboard_ = virtualKeyboard;
  });
  ::close(fd);
  // A compositor that refuses us (the protocol's unauthorized error) breaks
  // the connection: found here rather than at the first paste.
  if (!made || raw->keyboard_ == nullptr || !connection.roundtrip()) {
    if (made && raw->keyboard_ != nullptr) {
      connection.run(
          [raw] { zwp_virtual_keyboard_v1_destroy(static_cast<zwp_virtual_keyboard_v1*>(raw->keyboard_)); });
    }
    raw->keyboard_ = nullptr;
    return nullptr;
  }
  return keyboard;
}

VirtualKeyboard::~VirtualKeyboard() {
  std::lock_guard lock(mutex_);
  while (!held_.empty()) release(held_.begin()->first);
  connection_.run([this] {
    if (keyboard_ != nullptr)
      zwp_virtual_keyboard_v1_destroy(static_cast<zwp_virtual_keyboard_v1*>(keyboard_));
    keyboard_ = nullptr;
    wl_display_flush(connection_.display());
  });
}

bool VirtualKeyboard::canPost(std::uint16_t macKeyCode) {
  return x11::keyTableEntryForMacKeyCode(macKeyCode) != nullptr;
}

void VirtualKeyboard::post(std::uint16_t macKeyCode, bool keyDown, std::uint64_t flags) {
  std::lock_guard lock(mutex_);
  if (keyDown) {
    press(macKeyCode, flags);
  } else {
    release(macKeyCode);
  }
  connection_.roundtrip();
}

// The key carrying the table's keysym in our keymap, else the key at the
// table's position.
std::optional<KeyPosition> VirtualKeyboard::keyFor(std::uint16_t macKeyCode) const {
  const x11::KeyTableEntry* entry = x11::keyTableEntryForMacKeyCode(macKeyCode);
  if (entry == nullptr) return std::nullopt;
  if (entry->keysym != 0) {
    if (auto key = keymap_->keyForKeysym(static_cast<std::uint32_t>(entry->keysym))) return key;
  }
  return KeyPosition{entry->x11Keycode - kEvdevOffset, 0};
}

void VirtualKeyboard::sendKey(const KeyPosition& key, bool pressed) {
  const std::uint32_t state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
  connection_.post([this, code = key.evdevCode, state, time = nowMs()] {
    if (keyboard_ != nullptr) {
      zwp_virtual_keyboard_v1_key(static_cast<zwp_virtual_keyboard_v1*>(keyboard_), time, code, state);
    }
  });
}

void VirtualKeyboard::sendModifiers(std::uint32_t group) {
  connection_.post([this, depressed = depressed_, group] {
    if (keyboard_ != nullptr) {
      zwp_virtual_keyboard_v1_modifiers(static_cast<zwp_virtual_keyboard_v1*>(keyboard_), depressed, 0, 0,
                                        group);
    }
  });
}

void VirtualKeyboard::press(std::uint16_t macKeyCode, std::uint64_t flags) {
  std::optional<KeyPosition> key = keyFor(macKeyCode);
  if (!key) return;
  struct Needed {
    bool wanted;
    const char* modifier;
    std::uint16_t macKeyCode;
  };
  const Needed needed[] = {
      {(flags & (kFlagCommand | kFlagControl)) != 0, XKB_MOD_NAME_CTRL, kMacControl},
      {(flags & kFlagShift) != 0, XKB_MOD_NAME_SHIFT, kMacShift},
      {(flags & kFlagOption) != 0, XKB_MOD_NAME_ALT, kMacOption},
  };
  HeldKey& held = held_[macKeyCode];
  held.key = *key;
  for (const Needed& modifier : needed) {
    const std::uint32_t mask = keymap_->modifierMask(modifier.modifier);
    if (!modifier.wanted || mask == 0 || (depressed_ & mask) != 0) continue;
    std::optional<KeyPosition> modifierKey = keyFor(modifier.macKeyCode);
    if (!modifierKey) continue;
    sendKey(*modifierKey, true);
    depressed_ |= mask;
    sendModifiers(key->layout);
    held.addedModifiers.emplace_back(*modifierKey, mask);
  }
  sendKey(*key, true);
}

void VirtualKeyboard::release(std::uint16_t macKeyCode) {
  auto it = held_.find(macKeyCode);
  if (it == held_.end()) {
    if (std::optional<KeyPosition> key = keyFor(macKeyCode)) sendKey(*key, false);
    return;
  }
  sendKey(it->second.key, false);
  for (auto added = it->second.addedModifiers.rbegin(); added != it->second.addedModifiers.rend(); ++added) {
    sendKey(added->first, false);
    depressed_ &= ~added->second;
    sendModifiers(it->second.key.layout);
  }
  held_.erase(it);
}

}  // namespace tavu::platform::wayland
