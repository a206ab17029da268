#include "textread/synthetic_copy.h"

#include "paste/synthetic_shortcut.h"

namespace tavu {
namespace {

constexpr std::uint16_t kVirtualKeyC = 8;

}  // namespace

bool postSyntheticCommandC(platform::Platform& platform) {
  return postCommandShortcut(platform, kVirtualKeyC);
}

bool postSyntheticTerminalCopy(platform::Platform& platform) {
  return postShortcut(platform, kVirtualKeyC, platform::kFlagCommand | platform::kFlagShift);
}

}  // namespace tavu
