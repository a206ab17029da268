#include "platform/x11/x11_tap_translator.h"

#include "platform/x11/x11_keymap.h"

namespace tavu::platform::x11 {
namespace {

constexpr std::uint16_t kMacCapsLock = 0x39;

// Core pointer buttons 4 to 7 are the scroll wheel's steps, not presses.
std::optional<EventType> mouseDownType(unsigned button) {
  if (button == 1) return EventType::kLeftMouseDown;
  if (button == 3) return EventType::kRightMouseDown;
  if (button == 2 || button >= 8) return EventType::kOtherMouseDown;
  return std::nullopt;
}

}  // namespace

std::uint64_t modifierFlagForMacKeyCode(std::uint16_t macKeyCode) {
  switch (macKeyCode) {
    case 0x38:  // left Shift
    case 0x3C:  // right Shift
      return kFlagShift;
    case 0x3B:  // left Control
    case 0x3E:  // right Control
      return kFlagControl;
    case 0x3A:  // left Option
    case 0x3D:  // right Option
      return kFlagOption;
    case 0x37:  // left Command
    case 0x36:  // right Command
      return kFlagCommand;
    default:
      return 0;
  }
}

std::uint64_t TapTranslator::flags() const {
  std::uint64_t flags = 0;
  for (std::uint16_t key : heldModifiers_) flags |= modifierFlagForMacKeyCode(key);
  return flags;
}

std::optional<TranslatedEvent> TapTranslator::translate(const RawInput& input) {
  if (input.kind == RawInput::Kind::kButtonPress) {
    std::optional<EventType> type = mouseDownType(input.detail);
    if (!type) return std::nullopt;
    return TranslatedEvent{*type, TapEvent{0, flags()}};
  }
  std::optional<std::uint16_t> macKeyCode = macKeyCodeForX11Keycode(input.detail);
  if (!macKeyCode) return std::nullopt;
  return translateKey(*macKeyCode, input.kind == RawInput::Kind::kKeyPress);
}

std::optional<TranslatedEvent> TapTranslator::translateKey(std::uint16_t macKeyCode, bool press) {
  bool isModifier = modifierFlagForMacKeyCode(macKeyCode) != 0;
  if (!isModifier && macKeyCode != kMacCapsLock) {
    return TranslatedEvent{press ? EventType::kKeyDown : EventType::kKeyUp, TapEvent{macKeyCode, flags()}};
  }
  // A flags key changes the flags once per press: an auto-repeat would read as
  // a second press, which releases a modifier.
  if (press && !heldModifiers_.insert(macKeyCode).second) return std::nullopt;
  if (!press) heldModifiers_.erase(macKeyCode);
  // Caps Lock reports its press; its release changes no flag.
  if (!press && !isModifier) return std::nullopt;
  return TranslatedEvent{EventType::kFlagsChanged, TapEvent{macKeyCode, flags()}};
}

}  // namespace tavu::platform::x11
