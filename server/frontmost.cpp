#include "server/frontmost.h"

#include "probes/accessibility_probes.h"

namespace tavu {

Response handleFrontmostRequest(platform::Platform& platform, std::string_view id) {
  auto app = platform.frontmostApplication();
  std::string name = app ? app->localizedName.value_or("") : "";
  std::string bundleId = app ? app->bundleIdentifier.value_or("") : "";
  std::int32_t pid = app ? app->processIdentifier : 0;
  bool secureInput = isFocusedElementSecureTextField(platform);
  // Asked directly: the test switch that hides trust from the probes must not
  // change what is reported here.
  bool axTrusted = platform.isProcessTrusted();
  return baseResponse(1, id, true)
      .set("name", name)
      .set("bundleId", bundleId)
      .set("pid", pid)
      .set("secureInput", secureInput)
      .set("axTrusted", axTrusted);
}

}  // namespace tavu
