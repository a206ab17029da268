#include "paste/synthetic_paste.h"

#include <algorithm>

#include "wire/test_switches.h"

namespace tavu {
namespace {

constexpr std::uint64_t kActivationPauseUs = 40'000;
constexpr std::uint64_t kHeldModifierMask =
    platform::kFlagShift | platform::kFlagControl | platform::kFlagOption;
constexpr std::uint64_t kModifierPollUs = 15'000;
constexpr std::uint64_t kSecureFieldPollUs = 15'000;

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

SecureField waitForSecureFieldAnswer(platform::Platform& platform, std::uint64_t& budgetNs) {
  const std::uint64_t start = platform.monotonicNanoseconds();
  SecureField answer = SecureField::kUnknown;
  for (;;) {
    std::uint64_t now = platform.monotonicNanoseconds();
    if (now - start >= budgetNs) {
      budgetNs = 0;
      return answer;
    }
    platform.sleepMicroseconds(kSecureFieldPollUs);
    answer = focusedElementSecureField(platform);
    if (answer != SecureField::kUnknown) {
      std::uint64_t spent = platform.monotonicNanoseconds() - start;
      budgetNs -= std::min(spent, budgetNs);
      return answer;
    }
  }
}

bool waitForModifierRelease(platform::Platform& platform, std::uint64_t budgetNs) {
  const std::uint64_t limit = platform.monotonicNanoseconds() + budgetNs;
  for (;;) {
    // A held Super is as much in the way as Shift where the shortcut would
    // carry it.
    if ((platform.currentModifierFlags() & kHeldModifierMask) == 0 && !platform.strayModifierHeld()) {
      return true;
    }
    if (platform.monotonicNanoseconds() >= limit) return false;
    platform.sleepMicroseconds(kModifierPollUs);
  }
}

bool postPasteShortcut(platform::Platform& platform, PasteChord chord) {
  if (simulateKeyEventFailure(platform)) return false;
  return postPasteChord(platform, chord);
}

}  // namespace tavu
