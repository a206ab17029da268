#include "platform/macos/mac_event_tap.h"

#include <ApplicationServices/ApplicationServices.h>

#include "platform/macos/mac_cf_owned.h"
#include "platform/macos/mac_tap_events.h"

namespace tavu::platform::macos {
namespace {

static_assert(static_cast<std::uint32_t>(EventType::kLeftMouseDown) == kCGEventLeftMouseDown);
static_assert(static_cast<std::uint32_t>(EventType::kRightMouseDown) == kCGEventRightMouseDown);
static_assert(static_cast<std::uint32_t>(EventType::kKeyDown) == kCGEventKeyDown);
static_assert(static_cast<std::uint32_t>(EventType::kKeyUp) == kCGEventKeyUp);
static_assert(static_cast<std::uint32_t>(EventType::kFlagsChanged) == kCGEventFlagsChanged);
static_assert(static_cast<std::uint32_t>(EventType::kOtherMouseDown) == kCGEventOtherMouseDown);
static_assert(static_cast<std::uint32_t>(EventType::kTapDisabledByTimeout) == kCGEventTapDisabledByTimeout);
static_assert(static_cast<std::uint32_t>(EventType::kTapDisabledByUserInput) ==
              kCGEventTapDisabledByUserInput);

class MacEventTap : public EventTap {
 public:
  MacEventTap(std::uint64_t mask, TapCallback callback, void* userInfo)
      : mask_(mask), callback_(callback), userInfo_(userInfo) {}

  ~MacEventTap() override {
    if (source_) CFRunLoopRemoveSource(CFRunLoopGetMain(), source_.get(), kCFRunLoopCommonModes);
    if (port_) {
      CGEventTapEnable(port_.get(), false);
      CFMachPortInvalidate(port_.get());
    }
  }

  bool install() {
    port_ = CFOwned<CFMachPortRef>(CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap,
                                                    kCGEventTapOptionListenOnly, mask_, &MacEventTap::onEvent,
                                                    this));
    if (!port_) return false;
    source_ = CFOwned<CFRunLoopSourceRef>(CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port_.get(), 0));
    if (!source_) return false;
    // On the main run loop, so every callback runs on the main thread.
    CFRunLoopAddSource(CFRunLoopGetMain(), source_.get(), kCFRunLoopCommonModes);
    return true;
  }

  void enable(bool on) { CGEventTapEnable(port_.get(), on); }

 private:
  static CGEventRef onEvent(CGEventTapProxy, CGEventType type, CGEventRef event, void* refcon) {
    auto* tap = static_cast<MacEventTap*>(refcon);
    const auto delivered = tapEventToDeliver(static_cast<std::uint32_t>(type), tap->mask_);
    if (!delivered) return event;
    @autoreleasepool {
      TapEvent seen;
      if (event != nullptr) {
        seen.keycode = CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode);
        seen.flags = static_cast<std::uint64_t>(CGEventGetFlags(event));
      }
      tap->callback_(*delivered, seen, tap->userInfo_);
    }
    // A listen-only tap passes every event on as it came.
    return event;
  }

  const std::uint64_t mask_;
  const TapCallback callback_;
  void* const userInfo_;
  CFOwned<CFMachPortRef> port_;
  CFOwned<CFRunLoopSourceRef> source_;
};

}  // namespace

std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback, void* userInfo) {
  if (callback == nullptr) return nullptr;
  auto tap = std::make_unique<MacEventTap>(mask, callback, userInfo);
  if (!tap->install()) return nullptr;
  return tap;
}

void enableEventTap(EventTap& tap, bool enable) {
  if (auto* macTap = dynamic_cast<MacEventTap*>(&tap)) macTap->enable(enable);
}

bool preflightListenEventAccess() { return CGPreflightListenEventAccess(); }

}  // namespace tavu::platform::macos
