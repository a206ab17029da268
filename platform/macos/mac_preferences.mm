#include "platform/macos/mac_preferences.h"

#include <CoreFoundation/CoreFoundation.h>
#import <Foundation/Foundation.h>

#include "platform/macos/mac_cf_owned.h"
#include "platform/macos/mac_strings.h"

namespace tavu::platform::macos {

PreferenceValue copyAppPreference(std::string_view key, std::string_view applicationId) {
  @autoreleasepool {
    NSString* keyString = toNSString(key);
    NSString* appString = toNSString(applicationId);
    CFOwned<CFPropertyListRef> value(
        CFPreferencesCopyAppValue((__bridge CFStringRef)keyString, (__bridge CFStringRef)appString));
    if (!value) return std::monostate{};
    id object = (__bridge id)value.get();
    if ([object isKindOfClass:[NSNumber class]]) {
      return PreferenceNumber{static_cast<std::int64_t>([(NSNumber*)object integerValue])};
    }
    if ([object isKindOfClass:[NSString class]]) return toStdString((NSString*)object);
    return PreferenceOther{};
  }
}

}  // namespace tavu::platform::macos
