#include "textread/synthetic_copy.h"

namespace tavu {
namespace {

constexpr std::uint16_t kVirtualKeyC = 8;
constexpr std::uint64_t kKeyUpDelayUs = 12'000;

}  // namespace

bool postSyntheticCommandC(platform::Platform& platform) {
  // Every handle is released on return, whichever step fails.
  auto source = platform.createEventSource();
  if (!source) return false;
  auto keyDown = platform.createKeyboardEvent(*source, kVirtualKeyC, true);
  if (!keyDown) return false;
  auto keyUp = platform.createKeyboardEvent(*source, kVirtualKeyC, false);
  if (!keyUp) return false;
  // Exactly Command: a modifier the user still holds must not turn the copy
  // into another shortcut.
  keyDown->setFlags(platform::kFlagCommand);
  keyUp->setFlags(platform::kFlagCommand);
  platform.postEvent(*keyDown);
  platform.sleepMicroseconds(kKeyUpDelayUs);
  platform.postEvent(*keyUp);
  return true;
}

}  // namespace tavu
