#include "probes/accessibility_probes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"

namespace tavu {
namespace {

using fake::FakeAttribute;
using fake::FakeElementId;
using platform::AXError;

constexpr int kFocusedId = 1;
const std::string kSecure = "AXSecureTextField";
const FakeAttribute kFailed{AXError::kFailure, {}};

const std::string kSecureInputCall = "isSecureEventInputEnabled";
const std::string kTrustCall = "isProcessTrusted";
const std::string kSystemWideCall = "createSystemWideElement";
const std::string kFocusedCall = "copyAttributeValue 0 AXFocusedUIElement";
const std::string kRoleCall = "copyAttributeValue 1 AXRole";
const std::string kSubroleCall = "copyAttributeValue 1 AXSubrole";

FakeAttribute text(const std::string& value) { return {AXError::kSuccess, value}; }

TEST(TrustProbe, OnlyTheExactValueOneSwitchesTrustOff) {
  struct Case {
    std::optional<std::string> simulateAxOff;
    bool systemTrusts;
    bool expected;
    bool asksSystem;
  };
  const Case cases[] = {
      {std::nullopt, true, true, true}, {std::nullopt, false, false, true},
      {"1", true, false, false},        {"0", true, true, true},
      {"true", true, true, true},       {" 1", true, true, true},
      {"1 ", true, true, true},         {"", true, true, true},
      {"01", true, true, true},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fake;
    fake.environment["HOME"] = "/root";
    if (c.simulateAxOff) fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = *c.simulateAxOff;
    fake.trusted = c.systemTrusts;
    std::string label = c.simulateAxOff.value_or("(unset)");
    EXPECT_EQ(isHelperAccessibilityTrusted(fake), c.expected) << label;
    std::vector<std::string> expectedCalls;
    if (c.asksSystem) expectedCalls.push_back(kTrustCall);
    EXPECT_EQ(fake.calls, expectedCalls) << label;
  }
}

TEST(TrustProbe, EmptyEnvironmentAsksTheSystem) {
  fake::FakePlatform fake;
  fake.trusted = true;
  EXPECT_TRUE(isHelperAccessibilityTrusted(fake));
  fake.trusted = false;
  EXPECT_FALSE(isHelperAccessibilityTrusted(fake));
}

struct SecureFieldCase {
  const char* name;
  bool secureInput;
  bool trusted;
  bool simulateAxOff;
  std::optional<FakeAttribute> focused;  // the system-wide element's focused element
  std::optional<FakeAttribute> role;
  std::optional<FakeAttribute> subrole;
  bool expected;
  std::vector<std::string> calls;
};

TEST(SecureFieldProbe, FocusedElementTable) {
  const FakeAttribute focusedElement{AXError::kSuccess, FakeElementId{kFocusedId}};
  const std::vector<std::string> all = {kSecureInputCall, kTrustCall, kSystemWideCall,
                                        kFocusedCall,     kRoleCall,  kSubroleCall};
  const std::vector<std::string> upToRole = {kSecureInputCall, kTrustCall, kSystemWideCall, kFocusedCall,
                                             kRoleCall};
  const std::vector<std::string> upToFocused = {kSecureInputCall, kTrustCall, kSystemWideCall, kFocusedCall};
  const SecureFieldCase cases[] = {
      {"secure input wins without trust",
       true,
       false,
       false,
       focusedElement,
       text("AXTextField"),
       {},
       true,
       {kSecureInputCall}},
      {"secure input wins with AX off", true, true, true, {}, {}, {}, true, {kSecureInputCall}},
      {"AX off: no inspection",
       false,
       true,
       true,
       focusedElement,
       text(kSecure),
       {},
       false,
       {kSecureInputCall}},
      {"not trusted: no inspection",
       false,
       false,
       false,
       focusedElement,
       text(kSecure),
       {},
       false,
       {kSecureInputCall, kTrustCall}},
      {"no focused element", false, true, false, std::nullopt, {}, {}, false, upToFocused},
      {"focused read fails", false, true, false, kFailed, {}, {}, false, upToFocused},
      {"focused read gives no value",
       false,
       true,
       false,
       FakeAttribute{AXError::kSuccess, {}},
       {},
       {},
       false,
       upToFocused},
      {"focused value not an element", false, true, false, text("AXWindow"), {}, {}, false, upToFocused},
      {"role is secure: subrole never read", false, true, false, focusedElement, text(kSecure), text("x"),
       true, upToRole},
      {"text field with secure subrole", false, true, false, focusedElement, text("AXTextField"),
       text(kSecure), true, all},
      {"role read fails, secure subrole", false, true, false, focusedElement, kFailed, text(kSecure), true,
       all},
      {"role not a string, secure subrole", false, true, false, focusedElement,
       FakeAttribute{AXError::kSuccess, platform::AXNumber{1}}, text(kSecure), true, all},
      {"role is an element, secure subrole", false, true, false, focusedElement,
       FakeAttribute{AXError::kSuccess, FakeElementId{7}}, text(kSecure), true, all},
      {"role value empty, secure subrole", false, true, false, focusedElement,
       FakeAttribute{AXError::kSuccess, {}}, text(kSecure), true, all},
      {"text field, subrole read fails", false, true, false, focusedElement, text("AXTextField"), kFailed,
       false, all},
      {"text field, no subrole", false, true, false, focusedElement, text("AXTextField"), std::nullopt, false,
       all},
      {"subrole not a string", false, true, false, focusedElement, text("AXTextField"),
       FakeAttribute{AXError::kSuccess, FakeElementId{8}}, false, all},
      {"secure value in the subrole but a failed read", false, true, false, focusedElement, kFailed,
       FakeAttribute{AXError::kFailure, kSecure}, false, all},
      // A busy application: it may well be a password field.
      {"subrole read ran out of time", false, true, false, focusedElement, kFailed,
       FakeAttribute{AXError::kCannotComplete, kSecure}, true, all},
      {"role read ran out of time", false, true, false, focusedElement,
       FakeAttribute{AXError::kCannotComplete, {}}, text("AXTextField"), true, all},
      {"role in another letter case", false, true, false, focusedElement, text("axsecuretextfield"),
       text("AXSecureTextfield"), false, all},
      {"role with a trailing space", false, true, false, focusedElement, text(kSecure + " "), {}, false, all},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fake;
    fake.secureInput = c.secureInput;
    fake.trusted = c.trusted;
    if (c.simulateAxOff) fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
    if (c.focused) fake.elements[fake::kSystemWideId]["AXFocusedUIElement"] = *c.focused;
    fake.elements[kFocusedId] = {};
    if (c.role) fake.elements[kFocusedId]["AXRole"] = *c.role;
    if (c.subrole) fake.elements[kFocusedId]["AXSubrole"] = *c.subrole;
    EXPECT_EQ(isFocusedElementSecureTextField(fake), c.expected) << c.name;
    EXPECT_EQ(fake.calls, c.calls) << c.name;
    EXPECT_EQ(fake.liveElements, 0) << c.name << ": an element was not released";
  }
}

TEST(SecureFieldProbe, ElementTestAsksNothingButTheElement) {
  fake::FakePlatform fake;
  fake.secureInput = true;  // not consulted: the caller resolved the element itself
  fake.trusted = false;
  fake.elements[kFocusedId]["AXRole"] = text("AXTextField");
  fake.elements[kFocusedId]["AXSubrole"] = text(kSecure);
  {
    auto element = fake.makeElement(kFocusedId);
    EXPECT_TRUE(isElementSecureField(fake, *element));
    EXPECT_EQ(fake.liveElements, 1) << "the caller's element must stay alive";
  }
  EXPECT_EQ(fake.calls, (std::vector<std::string>{kRoleCall, kSubroleCall}));
  EXPECT_EQ(fake.liveElements, 0);

  fake.elements[kFocusedId]["AXSubrole"] = text("AXSearchField");
  auto element = fake.makeElement(kFocusedId);
  EXPECT_FALSE(isElementSecureField(fake, *element));
}

}  // namespace
}  // namespace tavu
