#include "platform/macos/mac_keyboard.h"

#include <ApplicationServices/ApplicationServices.h>

#include "platform/macos/mac_cf_owned.h"

namespace tavu::platform::macos {
namespace {

// The seam's flag bits are CGEventFlags bits; they pass through unchanged.
static_assert(kFlagShift == kCGEventFlagMaskShift);
static_assert(kFlagControl == kCGEventFlagMaskControl);
static_assert(kFlagOption == kCGEventFlagMaskAlternate);
static_assert(kFlagCommand == kCGEventFlagMaskCommand);
static_assert(kFlagSecondaryFn == kCGEventFlagMaskSecondaryFn);

class MacEventSource : public EventSource {
 public:
  explicit MacEventSource(CGEventSourceRef source) : source_(source) {}
  CGEventSourceRef get() const { return source_.get(); }

 private:
  CFOwned<CGEventSourceRef> source_;
};

class MacKeyEvent : public KeyEvent {
 public:
  explicit MacKeyEvent(CGEventRef event) : event_(event) {}
  void setFlags(std::uint64_t flags) override {
    CGEventSetFlags(event_.get(), static_cast<CGEventFlags>(flags));
  }
  CGEventRef get() const { return event_.get(); }

 private:
  CFOwned<CGEventRef> event_;
};

}  // namespace

std::uint64_t currentModifierFlags() {
  return static_cast<std::uint64_t>(CGEventSourceFlagsState(kCGEventSourceStateCombinedSessionState));
}

std::unique_ptr<EventSource> createEventSource() {
  CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateCombinedSessionState);
  if (source == nullptr) return nullptr;
  return std::make_unique<MacEventSource>(source);
}

std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource& source, std::uint16_t virtualKey, bool keyDown) {
  auto* macSource = dynamic_cast<MacEventSource*>(&source);
  if (macSource == nullptr) return nullptr;
  CGEventRef event =
      CGEventCreateKeyboardEvent(macSource->get(), static_cast<CGKeyCode>(virtualKey), keyDown);
  if (event == nullptr) return nullptr;
  return std::make_unique<MacKeyEvent>(event);
}

void postEvent(KeyEvent& event) {
  if (auto* macEvent = dynamic_cast<MacKeyEvent*>(&event)) CGEventPost(kCGHIDEventTap, macEvent->get());
}

}  // namespace tavu::platform::macos
