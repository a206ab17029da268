#include "paste/synthetic_shortcut.h"

namespace tavu {
namespace {

constexpr std::uint64_t kKeyUpDelayUs = 12'000;

}  // namespace

bool postCommandShortcut(platform::Platform& platform, std::uint16_t virtualKey) {
  auto source = platform.createEventSource();
  if (!source) return false;
  auto keyDown = platform.createKeyboardEvent(*source, virtualKey, true);
  if (!keyDown) return false;
  auto keyUp = platform.createKeyboardEvent(*source, virtualKey, false);
  if (!keyUp) return false;
  // Exactly Command: a Shift or Option the user still holds must not turn the
  // shortcut into another one.
  keyDown->setFlags(platform::kFlagCommand);
  keyUp->setFlags(platform::kFlagCommand);
  platform.postEvent(*keyDown);
  platform.sleepMicroseconds(kKeyUpDelayUs);
  platform.postEvent(*keyUp);
  return true;
}

}  // namespace tavu
