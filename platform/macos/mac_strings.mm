#include "platform/macos/mac_strings.h"

#include "platform/macos/mac_utf16.h"

namespace tavu::platform::macos {

std::string toStdString(NSString* text) {
  if (text == nil) return {};
  const NSUInteger length = text.length;
  std::u16string units(length, u'\0');
  static_assert(sizeof(unichar) == sizeof(char16_t));
  [text getCharacters:reinterpret_cast<unichar*>(units.data()) range:NSMakeRange(0, length)];
  return utf8FromUtf16(units);
}

NSString* toNSString(std::string_view text) {
  const std::u16string units = utf16FromUtf8(text);
  return [NSString stringWithCharacters:reinterpret_cast<const unichar*>(units.data()) length:units.size()];
}

}  // namespace tavu::platform::macos
