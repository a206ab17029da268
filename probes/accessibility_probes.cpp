#include "probes/accessibility_probes.h"

#include <string>
#include <string_view>
#include <variant>

#include "wire/test_switches.h"

namespace tavu {
namespace {

constexpr std::string_view kFocusedElementAttribute = "AXFocusedUIElement";
constexpr std::string_view kRoleAttribute = "AXRole";
constexpr std::string_view kSubroleAttribute = "AXSubrole";
constexpr std::string_view kSecureMarker = "AXSecureTextField";

// Whether the attribute was read and holds exactly the secure marker. The
// copied value dies with the result, on every path.
bool attributeIsSecureMarker(platform::Platform& platform, const platform::AXElement& element,
                             std::string_view attribute) {
  platform::AXCopyResult copied = platform.copyAttributeValue(element, attribute);
  if (copied.error != platform::AXError::kSuccess) return false;
  const auto* text = std::get_if<std::string>(&copied.value);
  return text != nullptr && *text == kSecureMarker;
}

}  // namespace

bool isHelperAccessibilityTrusted(platform::Platform& platform) {
  if (!platform.environmentIsEmpty() && testSwitchIsOn(platform, kSimulateAxOffSwitch)) return false;
  return platform.isProcessTrusted();
}

bool isFocusedElementSecureTextField(platform::Platform& platform) {
  // Secure input comes first: it is reported even without trust.
  if (platform.isSecureEventInputEnabled()) return true;
  if (!isHelperAccessibilityTrusted(platform)) return false;
  platform::AXElementRef systemWide = platform.createSystemWideElement();
  if (!systemWide) return false;
  platform::AXCopyResult focused = platform.copyAttributeValue(*systemWide, kFocusedElementAttribute);
  if (focused.error != platform::AXError::kSuccess) return false;
  const auto* element = std::get_if<platform::AXElementRef>(&focused.value);
  if (element == nullptr || !*element) return false;
  return isElementSecureField(platform, **element);
}

bool isElementSecureField(platform::Platform& platform, const platform::AXElement& element) {
  // A role that cannot be read still leaves the subrole to decide.
  if (attributeIsSecureMarker(platform, element, kRoleAttribute)) return true;
  return attributeIsSecureMarker(platform, element, kSubroleAttribute);
}

}  // namespace tavu
