// Yes-or-no questions asked before touching another application's text: may
// this process use accessibility, and is a password field focused? Every
// failure of an accessibility call is folded into the answer, except that an
// application that did not answer in time is told apart where it matters.
#pragma once

#include "platform/platform.h"

namespace tavu {

/// Trusted for accessibility and not switched off by TAVU_TEST_SIMULATE_AX_OFF=1.
bool isHelperAccessibilityTrusted(platform::Platform& platform);

/// What the secure-field check found out.
enum class SecureField {
  kNo,
  kYes,
  /// The focused element, its role or its subrole could not be read because
  /// the application did not answer in time (a busy application), and
  /// nothing that could be read said secure.
  kUnknown,
};

/// Secure keyboard input is on anywhere in the session, or the focused
/// element is a secure text field; kUnknown when that cannot be told now.
SecureField focusedElementSecureField(platform::Platform& platform);

/// focusedElementSecureField() as yes or no. A field whose role could not be
/// read counts as secure: it is never reported as an ordinary one.
bool isFocusedElementSecureTextField(platform::Platform& platform);

/// The element's role or subrole is "AXSecureTextField". The element stays
/// the caller's.
bool isElementSecureField(platform::Platform& platform, const platform::AXElement& element);

}  // namespace tavu
