#include "platform/wayland/wayland_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

namespace tavu::platform::wayland {
namespace {

// The evdev codes start 8 below xkb keycodes.
constexpr std::uint32_t kEvdevOffset = 8;

xkb_context* newContext() { return xkb_context_new(XKB_CONTEXT_NO_FLAGS); }

}  // namespace

std::unique_ptr<Keymap> Keymap::fromText(const std::string& text) {
  xkb_context* context = newContext();
  if (context == nullptr) return nullptr;
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<Keymap>(new Keymap(context, keymap));
}

std::unique_ptr<Keymap> Keymap::fromNames(const std::string& layout, const std::string& variant) {
  xkb_context* context = newContext();
  if (context == nullptr) return nullptr;
  xkb_rule_names names{};
  names.layout = layout.empty() ? nullptr : layout.c_str();
  names.variant = variant.empty() ? nullptr : variant.c_str();
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<Keymap>(new Keymap(context, keymap));
}

Keymap::~Keymap() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::string Keymap::text() const {
  char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr) return {};
  std::string out(text);
  std::free(text);
  return out;
}

std::optional<Keymap::KeyPosition> Keymap::keyForKeysym(std::uint32_t keysym) const {
  const xkb_keycode_t first = xkb_keymap_min_keycode(keymap_);
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap_);
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    for (xkb_level_index_t level = 0; level < 4; ++level) {
      for (xkb_keycode_t key = std::max<xkb_keycode_t>(first, kEvdevOffset); key <= last; ++key) {
        if (level >= xkb_keymap_num_levels_for_key(keymap_, key, layout)) continue;
        const xkb_keysym_t* syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(keymap_, key, layout, level, &syms);
        for (int i = 0; i < count; ++i) {
          if (syms[i] == keysym) return KeyPosition{key - kEvdevOffset, layout};
        }
      }
    }
  }
  return std::nullopt;
}

std::uint32_t Keymap::modifierMask(const char* name) const {
  xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
  if (index == XKB_MOD_INVALID) return 0;
  return 1u << index;
}

}  // namespace tavu::platform::wayland
