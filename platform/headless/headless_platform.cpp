#include "platform/headless/headless_platform.h"

#include <unistd.h>

#include "platform/common/dispatch_queues.h"
#include "platform/common/memory_pasteboard.h"
#include "platform/common/process_environment.h"

namespace tavu::platform::headless {
namespace {

class HeadlessPlatform : public Platform {
 public:
  std::optional<std::string> environmentValue(std::string_view name) override {
    return common::environmentValue(name);
  }
  bool environmentIsEmpty() override { return common::environmentIsEmpty(); }
  std::int32_t processIdentifier() override { return static_cast<std::int32_t>(::getpid()); }

  std::uint64_t monotonicNanoseconds() override { return common::DispatchQueues::monotonicNanoseconds(); }
  void sleepMicroseconds(std::uint64_t microseconds) override {
    ::usleep(static_cast<useconds_t>(microseconds));
  }

  void runMainLoop() override { queues_.runMainLoop(); }
  void stopMainLoop() override { queues_.stopMainLoop(); }
  void dispatchSyncMain(std::function<void()> work) override { queues_.dispatchSyncMain(std::move(work)); }
  void dispatchAsyncMain(std::function<void()> work) override { queues_.dispatchAsyncMain(std::move(work)); }
  void dispatchBackground(std::function<void()> work) override {
    queues_.dispatchBackground(std::move(work));
  }
  void dispatchAfter(std::uint64_t deadline, std::function<void()> work) override {
    queues_.dispatchAfter(deadline, std::move(work));
  }
  void waitForScheduledWork() override { queues_.waitForScheduledWork(); }

  bool isProcessTrusted() override { return false; }
  bool isSecureEventInputEnabled() override { return false; }
  AXElementRef createSystemWideElement() override { return std::make_unique<AXElement>(); }
  AXCopyResult copyAttributeValue(const AXElement&, std::string_view) override {
    return {AXError::kAPIDisabled, {}};
  }

  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  std::optional<RunningApplication> runningApplication(std::int32_t) override { return std::nullopt; }
  void activateApplication(std::int32_t) override {}

  Pasteboard& generalPasteboard() override { return general_; }
  std::unique_ptr<Pasteboard> pasteboardWithUniqueName() override {
    return std::make_unique<common::MemoryPasteboard>();
  }

  std::uint64_t currentModifierFlags() override { return 0; }
  bool strayModifierHeld() override { return false; }
  bool sessionLost() override { return false; }
  std::unique_ptr<EventSource> createEventSource() override { return nullptr; }
  std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource&, std::uint16_t, bool) override {
    return nullptr;
  }
  void postEvent(KeyEvent&) override {}

  std::unique_ptr<EventTap> createEventTap(std::uint64_t, TapCallback, void*) override { return nullptr; }
  void enableEventTap(EventTap&, bool) override {}
  bool preflightListenEventAccess() override { return false; }

  PreferenceValue copyAppPreference(std::string_view, std::string_view) override { return {}; }

  void prepareToExit() override {}

 private:
  common::DispatchQueues queues_;
  common::MemoryPasteboard general_;
};

}  // namespace

std::unique_ptr<Platform> makeHeadlessPlatform() { return std::make_unique<HeadlessPlatform>(); }

}  // namespace tavu::platform::headless
