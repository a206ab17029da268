// A scriptable platform for unit tests of the core. Every service is plain
// state a test sets; calls that the behaviour orders are recorded in `calls`;
// the clock is manual (sleeping advances it) and deadline work waits in a
// queue until the test runs it, so a 600 ms restore or a 1.5 s modifier wait
// takes microseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/common/memory_pasteboard.h"
#include "platform/platform.h"

namespace tavu::fake {

using platform::AXError;

/// A scripted attribute value: what copyAttributeValue gives back. An element
/// is named by its id in FakePlatform::elements.
struct FakeElementId {
  int id = 0;
};
using FakeAttributeValue = std::variant<std::monostate, std::string, FakeElementId, platform::AXRange,
                                        platform::AXOtherValue, platform::AXNumber, platform::AXOther>;
struct FakeAttribute {
  AXError error = AXError::kSuccess;
  FakeAttributeValue value;
};

/// The system-wide element's id.
inline constexpr int kSystemWideId = 0;

/// A pasteboard that records its calls and can be told to misbehave.
class FakePasteboard : public platform::common::MemoryPasteboard {
 public:
  explicit FakePasteboard(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}

  std::optional<std::vector<std::unique_ptr<platform::PasteboardItem>>> pasteboardItems() override;
  std::int64_t changeCount() override;
  void clearContents() override;
  void writeObjects(std::vector<platform::NewPasteboardItem> items) override;
  std::optional<std::string> stringForType(std::string_view type) override;
  void setStringForType(std::string_view text, std::string_view type) override;
  void releaseGlobally() override;

  /// Puts items on the pasteboard as another application would (one change).
  void userCopy(std::vector<Item> items);
  void userCopyString(std::string_view text);

  // Misbehaviour switches.
  bool dropMarkersOnWrite = false;      // writeObjects leaves out the two marker types
  bool dropTransientOnWrite = false;    // ... only the transient marker
  bool splitItemsByType = false;        // pasteboardItems gives one item per type
  std::function<std::string(std::string)> transformString;  // stringForType rewrites text
  /// Runs after each changeCount read; a test uses it to change the pasteboard
  /// while the code under test polls.
  std::function<void(FakePasteboard&)> onChangeCountRead;
  bool released = false;

 private:
  void record(std::string call);
  std::vector<std::string>* calls_;
  std::string name_;
};

class FakeKeyEvent;

class FakePlatform : public platform::Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  // --- scripted state
  std::map<std::string, std::string> environment;
  std::int32_t pid = 4242;
  bool trusted = true;
  bool secureInput = false;
  bool listenAccess = true;
  /// Attributes by element id, then attribute name.
  std::map<int, std::map<std::string, FakeAttribute>> elements;
  std::optional<platform::RunningApplication> frontmost;
  std::map<std::int32_t, platform::RunningApplication> applications;
  /// Modifier flags as a function of the clock (default: none held).
  std::function<std::uint64_t(std::uint64_t nowNs)> modifierFlags;
  bool failEventSource = false;
  int failKeyEventNumber = 0;  // the n-th key event creation fails (1-based); 0 = none
  bool failTapCreate = false;
  platform::PreferenceValue preference;

  // --- recordings
  std::vector<std::string> calls;
  struct PostedKey {
    std::uint16_t virtualKey;
    bool keyDown;
    std::uint64_t flags;
    std::uint64_t atNs;
  };
  std::vector<PostedKey> posted;
  int liveElements = 0;  // AX elements created and not yet released
  int liveEvents = 0;    // sources and key events not yet released

  // --- tap: what the core installed
  platform::TapCallback tapCallback = nullptr;
  void* tapUserInfo = nullptr;
  std::uint64_t tapMask = 0;
  int tapEnableCount = 0;
  /// Delivers one event to the installed tap, as the main queue would.
  void deliver(platform::EventType type, std::int64_t keycode = 0, std::uint64_t flags = 0);

  // --- clock and deadline work
  std::uint64_t nowNs = 1'000'000'000;
  /// Runs deadline work due at or before `deadline`, in order, moving the clock.
  void runTimersUntil(std::uint64_t deadline);
  void advance(std::uint64_t ns) { runTimersUntil(nowNs + ns); }
  /// Runs all deadline work, however late.
  void runAllTimers();
  std::size_t pendingTimers() const { return timers_.size(); }

  FakePasteboard general{&calls, "general"};
  std::vector<FakePasteboard*> privatePasteboards;  // made by pasteboardWithUniqueName, not owned
  bool stopped = false;
  bool preparedToExit = false;
  /// What runMainLoop does while it "runs" (deliver events, run background
  /// work); without it the loop returns at once.
  std::function<void()> mainLoopBody;
  /// When set, every environmentValue call is logged in `calls` as
  /// "environmentValue NAME", so a test can check where reads fall in order.
  bool logEnvironmentReads = false;
  /// Work handed to dispatchBackground, run by the test when it wants.
  std::vector<std::function<void()>> backgroundWork;

  // --- Platform
  std::optional<std::string> environmentValue(std::string_view name) override;
  bool environmentIsEmpty() override;
  std::int32_t processIdentifier() override { return pid; }
  std::uint64_t monotonicNanoseconds() override { return nowNs; }
  void sleepMicroseconds(std::uint64_t microseconds) override;
  void runMainLoop() override;
  void stopMainLoop() override { stopped = true; }
  void dispatchSyncMain(std::function<void()> work) override { work(); }
  void dispatchBackground(std::function<void()> work) override { backgroundWork.push_back(std::move(work)); }
  void dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work) override;
  void waitForScheduledWork() override { runAllTimers(); }
  bool isProcessTrusted() override;
  bool isSecureEventInputEnabled() override;
  platform::AXElementRef createSystemWideElement() override;
  platform::AXCopyResult copyAttributeValue(const platform::AXElement& element,
                                            std::string_view attribute) override;
  std::optional<platform::RunningApplication> frontmostApplication() override;
  std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
  void activateApplication(std::int32_t pid) override;
  platform::Pasteboard& generalPasteboard() override { return general; }
  std::unique_ptr<platform::Pasteboard> pasteboardWithUniqueName() override;
  std::uint64_t currentModifierFlags() override;
  std::unique_ptr<platform::EventSource> createEventSource() override;
  std::unique_ptr<platform::KeyEvent> createKeyboardEvent(platform::EventSource& source, std::uint16_t virtualKey,
                                                          bool keyDown) override;
  void postEvent(platform::KeyEvent& event) override;
  std::unique_ptr<platform::EventTap> createEventTap(std::uint64_t mask, platform::TapCallback callback,
                                                     void* userInfo) override;
  void enableEventTap(platform::EventTap& tap, bool enable) override;
  bool preflightListenEventAccess() override;
  platform::PreferenceValue copyAppPreference(std::string_view key, std::string_view applicationId) override;
  void prepareToExit() override { preparedToExit = true; }

  /// Makes an element handle for an id (as the AX service would hand out).
  platform::AXElementRef makeElement(int id);

 private:
  int keyEventsMade_ = 0;
  std::multimap<std::uint64_t, std::function<void()>> timers_;
};

/// The id of a fake element handle.
int elementId(const platform::AXElement& element);

}  // namespace tavu::fake
