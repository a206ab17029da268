#include "paste/synthetic_shortcut.h"

namespace tavu {
namespace {

constexpr std::uint64_t kKeyUpDelayUs = 12'000;

}  // namespace

bool postCommandShortcut(platform::Platform& platform, std::uint16_t virtualKey) {
  return postShortcut(platform, virtualKey, platform::kFlagCommand);
}

bool postShortcut(platform::Platform& platform, std::uint16_t virtualKey, std::uint64_t flags) {
  auto source = platform.createEventSource();
  if (!source) return false;
  auto keyDown = platform.createKeyboardEvent(*source, virtualKey, true);
  if (!keyDown) return false;
  auto keyUp = platform.createKeyboardEvent(*source, virtualKey, false);
  if (!keyUp) return false;
  // Exactly these flags: a Shift or Option the user still holds must not turn
  // the shortcut into another one.
  keyDown->setFlags(flags);
  keyUp->setFlags(flags);
  platform.postEvent(*keyDown);
  platform.sleepMicroseconds(kKeyUpDelayUs);
  platform.postEvent(*keyUp);
  return true;
}

}  // namespace tavu
