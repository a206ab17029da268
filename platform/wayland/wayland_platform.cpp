#include "platform/wayland/wayland_platform.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/common/dispatch_queues.h"
#include "platform/common/memory_pasteboard.h"
#include "platform/common/process_environment.h"
#include "platform/wayland/wayland_accessibility.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_data_control.h"
#include "platform/wayland/wayland_evdev_devices.h"
#include "platform/wayland/wayland_evdev_tap.h"
#include "platform/wayland/wayland_pasteboard.h"
#include "platform/wayland/wayland_sway_workspace.h"
#include "platform/wayland/wayland_toplevel_workspace.h"
#include "platform/wayland/wayland_virtual_keyboard.h"

namespace tavu::platform::wayland {
namespace {

class WaylandKeyEvent : public KeyEvent {
 public:
  WaylandKeyEvent(std::uint16_t macKeyCode, bool keyDown) : macKeyCode(macKeyCode), keyDown(keyDown) {}
  void setFlags(std::uint64_t newFlags) override { flags = newFlags; }

  const std::uint16_t macKeyCode;
  const bool keyDown;
  std::uint64_t flags = 0;
};

class WaylandPlatform : public Platform {
 public:
  WaylandPlatform(std::unique_ptr<WaylandConnection> connection, std::shared_ptr<DataControl> control)
      : connection_(std::move(connection)),
        general_(std::make_unique<WaylandPasteboard>(std::move(control))) {
    connection_->setOnLost([this] { compositorLost(); });
    if (!sway_) {
      if (auto toplevels = ForeignToplevels::start(*connection_)) {
        toplevels_ = std::make_unique<ToplevelWorkspace>(std::move(toplevels),
                                                         [this] { return accessibility_.windows(); });
      }
    }
  }
  ~WaylandPlatform() override {
    // A connection closing from here on is no loss worth reporting.
    lossHandled_ = true;
    connection_->setOnLost(nullptr);
    // Proxies go before the connection that made them.
    toplevels_.reset();
    keyboard_.reset();
    general_.reset();
  }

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

  // Trusted: the helper can make the paste and copy chords, which is known
  // once its virtual keyboard exists. Without one (KWin, mutter) a paste
  // leaves its text on the clipboard. Made here rather than at the first
  // paste: a seat with no keyboard yet gives no window keyboard focus.
  bool isProcessTrusted() override { return virtualKeyboard() != nullptr; }
  // Wayland gives no program a way to tell; a focused password field is
  // still recognised through its accessible role.
  bool isSecureEventInputEnabled() override { return false; }
  AXElementRef createSystemWideElement() override { return accessibility_.createSystemWideElement(); }
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute) override {
    return accessibility_.copyAttributeValue(element, attribute);
  }
  AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius) override {
    return accessibility_.copyTextAroundSelection(element, radius);
  }

  // sway's IPC where it runs, which has the pids; else the compositor's
  // window list with pids from the accessibility bus; else none.
  std::optional<RunningApplication> frontmostApplication() override {
    if (sway_) return sway_->frontmostApplication();
    if (toplevels_) return toplevels_->frontmostApplication();
    return std::nullopt;
  }
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override {
    if (sway_) return sway_->runningApplication(pid);
    if (toplevels_) return toplevels_->runningApplication(pid);
    return std::nullopt;
  }
  void activateApplication(std::int32_t pid) override {
    if (sway_) {
      sway_->activateApplication(pid);
    } else if (toplevels_) {
      toplevels_->activateApplication(pid);
    }
  }

  Pasteboard& generalPasteboard() override { return *general_; }
  // Wayland has one clipboard per seat and no private ones: a private
  // pasteboard lives in this process.
  std::unique_ptr<Pasteboard> pasteboardWithUniqueName() override {
    return std::make_unique<common::MemoryPasteboard>();
  }

  // No Wayland protocol shows the keys held on other keyboards: only the
  // input devices do, where the user may read them. Without them there is
  // nothing to wait for; our virtual keyboard's own modifiers never mix
  // with the user's anyway.
  std::uint64_t currentModifierFlags() override { return inputDevices().heldModifiers().flags; }
  bool strayModifierHeld() override { return inputDevices().heldModifiers().stray; }
  std::unique_ptr<EventSource> createEventSource() override {
    if (virtualKeyboard() == nullptr) return nullptr;
    return std::make_unique<EventSource>();
  }
  std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource&, std::uint16_t virtualKey,
                                                bool keyDown) override {
    if (virtualKeyboard() == nullptr || !VirtualKeyboard::canPost(virtualKey)) return nullptr;
    return std::make_unique<WaylandKeyEvent>(virtualKey, keyDown);
  }
  void postEvent(KeyEvent& event) override {
    auto* keyEvent = dynamic_cast<WaylandKeyEvent*>(&event);
    VirtualKeyboard* keyboard = virtualKeyboard();
    if (keyEvent == nullptr || keyboard == nullptr) return;
    // Counted before the key goes down: toolkits read the clipboard on the
    // press, often before the key-up is posted.
    if (keyEvent->keyDown && (keyEvent->flags & kFlagCommand) != 0) general_->chordPosted();
    keyboard->post(keyEvent->macKeyCode, keyEvent->keyDown, keyEvent->flags);
  }

  // The input devices are the only place that shows every key.
  std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback,
                                           void* userInfo) override {
    return EvdevTap::start(inputDevices().duplicateDescriptors(), {mask, callback, userInfo, &queues_});
  }
  void enableEventTap(EventTap& tap, bool enable) override {
    if (auto* evdev = dynamic_cast<EvdevTap*>(&tap)) evdev->setEnabled(enable);
  }
  bool preflightListenEventAccess() override { return !inputDevices().empty(); }

  // Linux desktops keep no such preference.
  PreferenceValue copyAppPreference(std::string_view, std::string_view) override { return {}; }

  bool sessionLost() override { return sessionLost_.load(); }
  void prepareToExit() override {
    if (!sessionLost_) general_->prepareToExit();
  }

 private:
  // On the connection thread. The mode ends in order from here: the request
  // being handled is answered, no further line is handled, the threads stop
  // and the status is 3.
  void compositorLost() {
    if (lossHandled_.exchange(true)) return;
    sessionLost_ = true;
    std::fputs("Wayland: lost the connection to the compositor\n", stderr);
    queues_.stopMainLoop();
  }

  /// The process's one virtual keyboard, made at the first key event (the
  /// key tap and the self-test never need one); null when none can be made.
  VirtualKeyboard* virtualKeyboard() {
    std::lock_guard lock(keyboardMutex_);
    if (!keyboardTried_) {
      keyboardTried_ = true;
      keyboard_ = VirtualKeyboard::create(*connection_);
    }
    return keyboard_.get();
  }

  std::atomic<bool> lossHandled_{false};
  std::atomic<bool> sessionLost_{false};
  /// The input devices the user may read, opened at first use.
  const InputDevices& inputDevices() {
    std::call_once(inputOpened_, [this] { input_ = InputDevices::open(); });
    return input_;
  }

  std::unique_ptr<WaylandConnection> connection_;
  std::unique_ptr<WaylandPasteboard> general_;
  std::once_flag inputOpened_;
  InputDevices input_;
  std::mutex keyboardMutex_;
  bool keyboardTried_ = false;
  std::unique_ptr<VirtualKeyboard> keyboard_;
  WaylandAccessibility accessibility_;
  std::unique_ptr<SwayWorkspace> sway_ = SwayWorkspace::fromEnvironment();
  std::unique_ptr<ToplevelWorkspace> toplevels_;
  // Last, so it goes first: a delayed restore still running finishes before
  // the pasteboard it writes to is destroyed.
  common::DispatchQueues queues_;
};

}  // namespace

WaylandStart makeWaylandPlatform(const std::string& socket) {
  auto connection = WaylandConnection::open(socket);
  if (!connection) return {nullptr, "no Wayland compositor answers"};
  if (connection->seat() == nullptr) return {nullptr, "the compositor offers no seat"};
  std::shared_ptr<DataControl> control = DataControl::start(*connection);
  if (!control) return {nullptr, "the compositor offers no clipboard access (data control)"};
  return {std::make_unique<WaylandPlatform>(std::move(connection), std::move(control)), ""};
}

}  // namespace tavu::platform::wayland
