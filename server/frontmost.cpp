#include "server/frontmost.h"

#include "probes/accessibility_probes.h"
#include "unicode/utf8.h"
#include "wire/helper_request.h"

namespace tavu {

Response handleFrontmostRequest(platform::Platform& platform, std::string_view id) {
  auto app = platform.frontmostApplication();
  // Window properties are whatever bytes an application set; a name that is
  // not UTF-8 must not cost the parent its answer.
  std::string name = unicode::sanitizeUtf8(app ? app->localizedName.value_or("") : "");
  std::string bundleId = unicode::sanitizeUtf8(app ? app->bundleIdentifier.value_or("") : "");
  std::int32_t pid = app ? app->processIdentifier : 0;
  bool secureInput = isFocusedElementSecureTextField(platform);
  // Asked directly: the test switch that hides trust from the probes must not
  // change what is reported here.
  bool axTrusted = platform.isProcessTrusted();
  return baseResponse(kProtocolVersion, id, true)
      .set("name", name)
      .set("bundleId", bundleId)
      .set("pid", pid)
      .set("secureInput", secureInput)
      .set("axTrusted", axTrusted);
}

}  // namespace tavu
