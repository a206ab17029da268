// Turns the raw key and button stream of the X server into the events a
// listen-only tap reports, with the modifier flags macOS would attach.
//
// The flags come from the keys this translator has seen go down and up, not
// from polled state: polled state is the state now, while an event must carry
// the state at its own time.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "platform/platform.h"

namespace tavu::platform::x11 {

/// One device event as the server saw it.
struct RawInput {
  enum class Kind { kKeyPress, kKeyRelease, kButtonPress };
  Kind kind = Kind::kKeyPress;
  /// X keycode, or pointer button number.
  unsigned detail = 0;
};

struct TranslatedEvent {
  EventType type = EventType::kKeyDown;
  TapEvent event;
};

class TapTranslator {
 public:
  /// The tap event for one raw event, or nothing when it maps to none (scroll
  /// buttons, keys outside the key table, a held modifier's auto-repeat, the
  /// release of Caps Lock).
  std::optional<TranslatedEvent> translate(const RawInput& input);

  /// The flags of the modifier keys held now, as far as this stream tells.
  std::uint64_t flags() const;

 private:
  std::optional<TranslatedEvent> translateKey(std::uint16_t macKeyCode, bool press);

  // macOS virtual key codes of the modifier keys and Caps Lock held down.
  std::set<std::uint16_t> heldModifiers_;
};

/// The event flag a modifier key sets (Shift, Control, Option, Command), or 0.
std::uint64_t modifierFlagForMacKeyCode(std::uint16_t macKeyCode);

}  // namespace tavu::platform::x11
