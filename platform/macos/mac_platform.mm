#include "platform/macos/mac_platform.h"

#include <unistd.h>

#include "platform/common/process_environment.h"
#include "platform/macos/mac_accessibility.h"
#include "platform/macos/mac_event_tap.h"
#include "platform/macos/mac_keyboard.h"
#include "platform/macos/mac_main_queue.h"
#include "platform/macos/mac_pasteboard.h"
#include "platform/macos/mac_preferences.h"
#include "platform/macos/mac_workspace.h"

namespace tavu::platform::macos {
namespace {

class MacPlatform : public Platform {
 public:
  MacPlatform() : general_(makeGeneralPasteboard()) {}

  std::optional<std::string> environmentValue(std::string_view name) override {
    return common::environmentValue(name);
  }
  bool environmentIsEmpty() override { return common::environmentIsEmpty(); }
  std::int32_t processIdentifier() override { return static_cast<std::int32_t>(::getpid()); }

  std::uint64_t monotonicNanoseconds() override { return MacMainQueue::monotonicNanoseconds(); }
  void sleepMicroseconds(std::uint64_t microseconds) override {
    ::usleep(static_cast<useconds_t>(microseconds));
  }

  void runMainLoop() override { queue_.runMainLoop(); }
  void stopMainLoop() override { queue_.stopMainLoop(); }
  void dispatchSyncMain(std::function<void()> work) override { queue_.dispatchSyncMain(std::move(work)); }
  void dispatchAsyncMain(std::function<void()> work) override { queue_.dispatchAsyncMain(std::move(work)); }
  void dispatchBackground(std::function<void()> work) override { queue_.dispatchBackground(std::move(work)); }
  void dispatchAfter(std::uint64_t deadline, std::function<void()> work) override {
    queue_.dispatchAfter(deadline, std::move(work));
  }
  void waitForScheduledWork() override { queue_.waitForScheduledWork(); }

  bool isProcessTrusted() override { return macos::isProcessTrusted(); }
  bool isSecureEventInputEnabled() override { return macos::isSecureEventInputEnabled(); }
  AXElementRef createSystemWideElement() override { return macos::createSystemWideElement(); }
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute) override {
    return macos::copyAttributeValue(element, attribute);
  }
  AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius) override {
    if (auto excerpt = macos::copyTextAroundSelection(element, radius)) return std::move(*excerpt);
    return Platform::copyTextAroundSelection(element, radius);
  }

  std::optional<RunningApplication> frontmostApplication() override { return macos::frontmostApplication(); }
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override {
    return macos::runningApplication(pid);
  }
  void activateApplication(std::int32_t pid) override { macos::activateApplication(pid); }

  Pasteboard& generalPasteboard() override { return *general_; }
  std::unique_ptr<Pasteboard> pasteboardWithUniqueName() override { return makeUniquePasteboard(); }

  std::uint64_t currentModifierFlags() override { return macos::currentModifierFlags(); }
  // Command, the only modifier no other flag shows, is the shortcut's own.
  bool strayModifierHeld() override { return false; }
  std::unique_ptr<EventSource> createEventSource() override { return macos::createEventSource(); }
  std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource& source, std::uint16_t virtualKey,
                                                bool keyDown) override {
    return macos::createKeyboardEvent(source, virtualKey, keyDown);
  }
  void postEvent(KeyEvent& event) override { macos::postEvent(event); }

  std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback,
                                           void* userInfo) override {
    return macos::createEventTap(mask, callback, userInfo);
  }
  void enableEventTap(EventTap& tap, bool enable) override { macos::enableEventTap(tap, enable); }
  bool preflightListenEventAccess() override { return macos::preflightListenEventAccess(); }

  PreferenceValue copyAppPreference(std::string_view key, std::string_view applicationId) override {
    return macos::copyAppPreference(key, applicationId);
  }

  // Nothing to hand over: the pasteboard server keeps what we wrote to the
  // general pasteboard after this process ends.
  void prepareToExit() override {}
  // Losing the window server ends every process of the session at once.
  bool sessionLost() override { return false; }

 private:
  std::unique_ptr<MacPasteboard> general_;
  // Last, so it goes first: a delayed restore is waited for before the
  // pasteboard it writes to is destroyed.
  MacMainQueue queue_;
};

}  // namespace

std::unique_ptr<Platform> makeMacPlatform() { return std::make_unique<MacPlatform>(); }

}  // namespace tavu::platform::macos
