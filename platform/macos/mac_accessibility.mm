#include "platform/macos/mac_accessibility.h"

#import <AppKit/AppKit.h>
#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>

#include "platform/macos/mac_ax_range.h"
#include "platform/macos/mac_cf_owned.h"
#include "platform/macos/mac_strings.h"
#include "platform/macos/mac_text_excerpt.h"

namespace tavu::platform::macos {
namespace {

// An application that does not answer must not hold a request up for long:
// a hung target costs at most this per call (Apple's default is 6 s).
constexpr float kMessagingTimeoutSeconds = 0.3F;

static_assert(static_cast<std::int32_t>(AXError::kSuccess) == kAXErrorSuccess);
static_assert(static_cast<std::int32_t>(AXError::kFailure) == kAXErrorFailure);
static_assert(static_cast<std::int32_t>(AXError::kIllegalArgument) == kAXErrorIllegalArgument);
static_assert(static_cast<std::int32_t>(AXError::kInvalidUIElement) == kAXErrorInvalidUIElement);
static_assert(static_cast<std::int32_t>(AXError::kCannotComplete) == kAXErrorCannotComplete);
static_assert(static_cast<std::int32_t>(AXError::kAttributeUnsupported) == kAXErrorAttributeUnsupported);
static_assert(static_cast<std::int32_t>(AXError::kNotImplemented) == kAXErrorNotImplemented);
static_assert(static_cast<std::int32_t>(AXError::kAPIDisabled) == kAXErrorAPIDisabled);
static_assert(static_cast<std::int32_t>(AXError::kNoValue) == kAXErrorNoValue);

// An AXUIElementRef the seam's handle owns: released when the handle goes.
class MacAXElement : public AXElement {
 public:
  explicit MacAXElement(AXUIElementRef element) : element_(element) {}
  AXUIElementRef get() const { return element_.get(); }

 private:
  CFOwned<AXUIElementRef> element_;
};

// An AXValue: a range when it holds a CFRange, another value otherwise.
AXValue fromAXValue(AXValueRef value) {
  CFRange range{0, 0};
  if (AXValueGetType(value) == kAXValueTypeCFRange && AXValueGetValue(value, kAXValueTypeCFRange, &range)) {
    return toSeamRange(CFRangeFields{range.location, range.length});
  }
  return AXOtherValue{};
}

// Sorts an owned attribute value into the seam's kinds; an element changes
// owner, everything else is copied out and released with `value`.
AXValue fromCopiedValue(CFOwned<CFTypeRef> value) {
  if (!value) return std::monostate{};
  const CFTypeID type = CFGetTypeID(value.get());
  if (type == CFStringGetTypeID()) return toStdString((__bridge NSString*)value.get());
  if (type == AXUIElementGetTypeID()) {
    return AXElementRef(std::make_unique<MacAXElement>(static_cast<AXUIElementRef>(value.release())));
  }
  if (type == AXValueGetTypeID()) return fromAXValue(static_cast<AXValueRef>(value.get()));
  // CFNumber and CFBoolean both bridge to NSNumber.
  id object = (__bridge id)value.get();
  if ([object isKindOfClass:[NSNumber class]]) return AXNumber{[(NSNumber*)object doubleValue]};
  return AXOther{};
}

// The location of the element's selected-text range, when it starts at 0 or later.
std::optional<std::int64_t> selectionStart(AXUIElementRef element) {
  CFOwned<CFTypeRef> value;
  if (AXUIElementCopyAttributeValue(element, (__bridge CFStringRef)toNSString("AXSelectedTextRange"),
                                    value.out()) != kAXErrorSuccess ||
      !value || CFGetTypeID(value.get()) != AXValueGetTypeID()) {
    return std::nullopt;
  }
  const AXValue range = fromAXValue(static_cast<AXValueRef>(value.get()));
  const auto* fields = std::get_if<AXRange>(&range);
  if (fields == nullptr || fields->location < 0) return std::nullopt;
  return fields->location;
}

}  // namespace

bool isProcessTrusted() { return AXIsProcessTrusted(); }

bool isSecureEventInputEnabled() { return IsSecureEventInputEnabled(); }

AXElementRef createSystemWideElement() {
  AXUIElementRef element = AXUIElementCreateSystemWide();
  if (element == nullptr) return nullptr;
  AXUIElementSetMessagingTimeout(element, kMessagingTimeoutSeconds);
  return std::make_unique<MacAXElement>(element);
}

AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute) {
  const auto* macElement = dynamic_cast<const MacAXElement*>(&element);
  if (macElement == nullptr || macElement->get() == nullptr) return {AXError::kIllegalArgument, {}};
  @autoreleasepool {
    NSString* name = toNSString(attribute);
    CFOwned<CFTypeRef> value;
    const ::AXError error =
        AXUIElementCopyAttributeValue(macElement->get(), (__bridge CFStringRef)name, value.out());
    if (error != kAXErrorSuccess) return {static_cast<AXError>(error), {}};
    return {AXError::kSuccess, fromCopiedValue(std::move(value))};
  }
}

std::optional<AXTextExcerpt> copyTextAroundSelection(const AXElement& element, std::int64_t radius) {
  const auto* macElement = dynamic_cast<const MacAXElement*>(&element);
  if (macElement == nullptr || macElement->get() == nullptr) {
    return AXTextExcerpt{AXError::kIllegalArgument, {}, {}};
  }
  @autoreleasepool {
    CFOwned<CFTypeRef> count;
    if (AXUIElementCopyAttributeValue(macElement->get(),
                                      (__bridge CFStringRef)toNSString("AXNumberOfCharacters"),
                                      count.out()) != kAXErrorSuccess ||
        !count) {
      return std::nullopt;
    }
    id number = (__bridge id)count.get();
    if (![number isKindOfClass:[NSNumber class]]) return std::nullopt;
    const std::int64_t length = [(NSNumber*)number integerValue];
    if (length < 0) return std::nullopt;
    const std::optional<std::int64_t> start = selectionStart(macElement->get());
    const CFRangeFields asked = excerptRange(start, length, radius);
    const CFRange range{asked.location, asked.length};
    CFOwned<AXValueRef> parameter(AXValueCreate(kAXValueTypeCFRange, &range));
    if (!parameter) return std::nullopt;
    CFOwned<CFTypeRef> text;
    const ::AXError error = AXUIElementCopyParameterizedAttributeValue(
        macElement->get(), (__bridge CFStringRef)toNSString("AXStringForRange"), parameter.get(), text.out());
    if (error == kAXErrorParameterizedAttributeUnsupported || error == kAXErrorAttributeUnsupported) {
      return std::nullopt;
    }
    if (error != kAXErrorSuccess) return AXTextExcerpt{static_cast<AXError>(error), {}, {}};
    if (!text || CFGetTypeID(text.get()) != CFStringGetTypeID())
      return AXTextExcerpt{AXError::kNoValue, {}, {}};
    NSString* string = (__bridge NSString*)text.get();
    std::u16string units(string.length, u'\0');
    [string getCharacters:reinterpret_cast<unichar*>(units.data()) range:NSMakeRange(0, string.length)];
    return excerptFromUnits(units, asked, length, start);
  }
}

}  // namespace tavu::platform::macos
