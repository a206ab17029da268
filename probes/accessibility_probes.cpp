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

// "No answer in time": the application may be busy, and its field may well
// be a password field.
bool timedOut(platform::AXError error) { return error == platform::AXError::kCannotComplete; }

// kYes when the attribute was read and holds exactly the secure marker,
// kUnknown when the application did not answer in time. The copied value
// dies with the result, on every path.
SecureField attributeIsSecureMarker(platform::Platform& platform, const platform::AXElement& element,
                                    std::string_view attribute) {
  platform::AXCopyResult copied = platform.copyAttributeValue(element, attribute);
  if (timedOut(copied.error)) return SecureField::kUnknown;
  if (copied.error != platform::AXError::kSuccess) return SecureField::kNo;
  const auto* text = std::get_if<std::string>(&copied.value);
  return text != nullptr && *text == kSecureMarker ? SecureField::kYes : SecureField::kNo;
}

// Role first; a role that cannot be read still leaves the subrole to decide.
SecureField elementSecureField(platform::Platform& platform, const platform::AXElement& element) {
  SecureField role = attributeIsSecureMarker(platform, element, kRoleAttribute);
  if (role == SecureField::kYes) return role;
  SecureField subrole = attributeIsSecureMarker(platform, element, kSubroleAttribute);
  if (subrole == SecureField::kYes) return subrole;
  return role == SecureField::kUnknown || subrole == SecureField::kUnknown ? SecureField::kUnknown
                                                                           : SecureField::kNo;
}

}  // namespace

bool isHelperAccessibilityTrusted(platform::Platform& platform) {
  if (!platform.environmentIsEmpty() && testSwitchIsOn(platform, kSimulateAxOffSwitch)) return false;
  return platform.isProcessTrusted();
}

SecureField focusedElementSecureField(platform::Platform& platform) {
  // Secure input comes first: it is reported even without trust.
  if (platform.isSecureEventInputEnabled()) return SecureField::kYes;
  if (!isHelperAccessibilityTrusted(platform)) return SecureField::kNo;
  platform::AXElementRef systemWide = platform.createSystemWideElement();
  if (!systemWide) return SecureField::kNo;
  platform::AXCopyResult focused = platform.copyAttributeValue(*systemWide, kFocusedElementAttribute);
  if (timedOut(focused.error)) return SecureField::kUnknown;
  if (focused.error != platform::AXError::kSuccess) return SecureField::kNo;
  const auto* element = std::get_if<platform::AXElementRef>(&focused.value);
  if (element == nullptr || !*element) return SecureField::kNo;
  return elementSecureField(platform, **element);
}

bool isFocusedElementSecureTextField(platform::Platform& platform) {
  return focusedElementSecureField(platform) != SecureField::kNo;
}

bool isElementSecureField(platform::Platform& platform, const platform::AXElement& element) {
  return elementSecureField(platform, element) == SecureField::kYes;
}

}  // namespace tavu
