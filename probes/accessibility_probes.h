// Yes-or-no questions asked before touching another application's text: may
// this process use accessibility, and is a password field focused? Every
// failure of an accessibility call is folded into the answer.
#pragma once

#include "platform/platform.h"

namespace tavu {

/// Trusted for accessibility and not switched off by TAVU_TEST_SIMULATE_AX_OFF=1.
bool isHelperAccessibilityTrusted(platform::Platform& platform);

/// Secure keyboard input is on anywhere in the session, or the focused
/// element is a secure text field.
bool isFocusedElementSecureTextField(platform::Platform& platform);

/// The element's role or subrole is "AXSecureTextField". The element stays
/// the caller's.
bool isElementSecureField(platform::Platform& platform, const platform::AXElement& element);

}  // namespace tavu
