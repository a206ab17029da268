#include "textread/text_read_common.h"

#include <variant>

#include "unicode/graphemes.h"
#include "unicode/utf8.h"

namespace tavu {

bool secureInputIsOn(platform::Platform& platform) {
  return testSwitchIsOn(platform, kSimulateSecureInputSwitch) || platform.isSecureEventInputEnabled();
}

platform::AXElementRef copyFocusedElement(platform::Platform& platform) {
  platform::AXElementRef systemWide = platform.createSystemWideElement();
  if (!systemWide) return nullptr;
  platform::AXCopyResult focused = platform.copyAttributeValue(*systemWide, "AXFocusedUIElement");
  if (focused.error != platform::AXError::kSuccess) return nullptr;
  auto* element = std::get_if<platform::AXElementRef>(&focused.value);
  if (element == nullptr) return nullptr;
  return std::move(*element);
}

std::optional<std::string> copyStringAttribute(platform::Platform& platform,
                                               const platform::AXElement& element,
                                               std::string_view attribute) {
  platform::AXCopyResult copied = platform.copyAttributeValue(element, attribute);
  if (copied.error != platform::AXError::kSuccess) return std::nullopt;
  auto* text = std::get_if<std::string>(&copied.value);
  if (text == nullptr) return std::nullopt;
  return std::move(*text);
}

std::string limitToGraphemes(std::string_view text, std::size_t maxClusters) {
  // The cluster walk decodes an ill-formed sequence exactly as the repair
  // replaces it, so cutting first and repairing the prefix gives the same
  // text as repairing everything, without copying a long text twice.
  return unicode::sanitizeUtf8(text.substr(0, unicode::graphemePrefixLength(text, maxClusters)));
}

Response textReadFailure(std::int64_t protocolVersion, std::string_view id, std::string_view code) {
  Response response = baseResponse(protocolVersion, id, false);
  response.set("code", code).set("text", "");
  return response;
}

}  // namespace tavu
