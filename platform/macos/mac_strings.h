// NSString <-> std::string for the backend's Objective-C++ files.
#pragma once

#import <Foundation/Foundation.h>

#include <string>
#include <string_view>

namespace tavu::platform::macos {

/// The text as UTF-8; unpaired surrogates become U+FFFD. nil gives "".
std::string toStdString(NSString* text);
/// The text as an NSString; ill-formed UTF-8 becomes U+FFFD.
NSString* toNSString(std::string_view text);

}  // namespace tavu::platform::macos
