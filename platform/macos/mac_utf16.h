// Text between the seam (UTF-8 std::string) and NSString (UTF-16 units).
//
// NSString may hold unpaired surrogates (an application can put anything in
// an accessibility value), for which -UTF8String returns NULL; and
// -initWithBytes:...NSUTF8StringEncoding returns nil for ill-formed UTF-8.
// Both directions therefore go through these, which repair instead of fail.
#pragma once

#include <string>
#include <string_view>

namespace tavu::platform::macos {

/// UTF-8 for UTF-16 code units; each unpaired surrogate becomes one U+FFFD,
/// which is one UTF-16 unit too, so offsets counted in units stay valid.
std::string utf8FromUtf16(std::u16string_view units);

/// UTF-16 code units for UTF-8 text; each ill-formed sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

}  // namespace tavu::platform::macos
