#include "paste/synthetic_paste.h"

#include "wire/test_switches.h"

namespace tavu {
namespace {

constexpr std::uint64_t kActivationPauseUs = 40'000;
constexpr std::uint64_t kHeldModifierMask =
    platform::kFlagShift | platform::kFlagControl | platform::kFlagOption;
constexpr std::uint64_t kModifierPollUs = 15'000;
constexpr std::uint64_t kModifierWaitLimitNs = 1'500'000'000;

bool simulateKeyEventFailure(platform::Platform& platform) {
  return testSwitchIsOn(platform, kSimulateKeyEventFailSwitch);
}

}  // namespace

void activateTargetIfInactive(platform::Platform& platform, std::int32_t targetPid) {
  auto app = platform.runningApplication(targetPid);
  if (!app || app->isActive) return;
  platform.activateApplication(targetPid);
  platform.sleepMicroseconds(kActivationPauseUs);
}

bool waitForModifierRelease(platform::Platform& platform) {
  const std::uint64_t limit = platform.monotonicNanoseconds() + kModifierWaitLimitNs;
  for (;;) {
    if ((platform.currentModifierFlags() & kHeldModifierMask) == 0) return true;
    if (platform.monotonicNanoseconds() >= limit) return false;
    platform.sleepMicroseconds(kModifierPollUs);
  }
}

bool postPasteShortcut(platform::Platform& platform, PasteChord chord) {
  if (simulateKeyEventFailure(platform)) return false;
  return postPasteChord(platform, chord);
}

}  // namespace tavu
