#include "platform/x11/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/common/dispatch_queues.h"
#include "platform/common/process_environment.h"
#include "platform/x11/x11_accessibility.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_event_tap.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_workspace.h"

namespace tavu::platform::x11 {
namespace {

// How long making key events waits for a held Super (or another modifier no
// event flag expresses) to be let go: as long as a paste waits for Shift.
constexpr std::uint64_t kForeignModifierWaitNs = 1'500'000'000;
constexpr std::uint64_t kForeignModifierPollUs = 15'000;

// What the server offers for injecting and observing input; fixed for the
// server's lifetime.
struct InputCapabilities {
  bool xtest = false;
  bool record = false;
  bool xinput22 = false;
};

InputCapabilities queryCapabilities(Display* display) {
  InputCapabilities caps;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  caps.xtest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
  caps.record = XRecordQueryVersion(display, &major, &minor) != 0;
  int opcode = 0;
  if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
    major = 2;
    minor = 2;
    caps.xinput22 = XIQueryVersion(display, &major, &minor) == Success && (major > 2 || minor >= 2);
  }
  return caps;
}

class X11KeyEvent : public KeyEvent {
 public:
  X11KeyEvent(std::uint16_t macKeyCode, bool keyDown) : macKeyCode(macKeyCode), keyDown(keyDown) {}
  void setFlags(std::uint64_t newFlags) override { flags = newFlags; }

  const std::uint16_t macKeyCode;
  const bool keyDown;
  std::uint64_t flags = 0;
};

class X11Platform : public Platform {
 public:
  /// `lostSlot` is where the main connection looks for its loss hook.
  X11Platform(DisplayPtr display, std::shared_ptr<std::function<void()>> lostSlot,
              std::function<void()> onDisplayLost);
  ~X11Platform() override;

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
  void dispatchBackground(std::function<void()> work) override {
    queues_.dispatchBackground(std::move(work));
  }
  void dispatchAfter(std::uint64_t deadline, std::function<void()> work) override {
    queues_.dispatchAfter(deadline, std::move(work));
  }
  void waitForScheduledWork() override { queues_.waitForScheduledWork(); }

  // Trusted: the helper can both inject input and observe it.
  bool isProcessTrusted() override { return caps_.xtest && (caps_.record || caps_.xinput22); }
  bool isSecureEventInputEnabled() override { return accessibility_.isSecureEventInputEnabled(); }
  AXElementRef createSystemWideElement() override { return accessibility_.createSystemWideElement(); }
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute) override {
    return accessibility_.copyAttributeValue(element, attribute);
  }

  std::optional<RunningApplication> frontmostApplication() override;
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
  void activateApplication(std::int32_t pid) override;

  Pasteboard& generalPasteboard() override { return *pasteboards_.general; }
  std::unique_ptr<Pasteboard> pasteboardWithUniqueName() override { return pasteboards_.makeUnique(); }

  std::uint64_t currentModifierFlags() override { return x11::currentModifierFlags(display_.get()); }
  std::unique_ptr<EventSource> createEventSource() override;
  std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource& source, std::uint16_t virtualKey,
                                                bool keyDown) override;
  void postEvent(KeyEvent& event) override;

  std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback, void* userInfo) override;
  void enableEventTap(EventTap& tap, bool enable) override;
  // The tap records with RECORD; that is what listening needs here.
  bool preflightListenEventAccess() override { return caps_.record; }

  // Linux desktops keep no such preference.
  PreferenceValue copyAppPreference(std::string_view, std::string_view) override { return {}; }

  FocusedWindowKind focusedWindowKind() override;
  Pasteboard* selectionPasteboard() override { return pasteboards_.selection.get(); }
  bool focusedWindowOwnsSelection() override {
    std::lock_guard lock(workspaceMutex_);
    return workspace_.frontmostWindowOwns(XA_PRIMARY);
  }

  void prepareToExit() override {
    if (pasteboards_.prepareToExit) pasteboards_.prepareToExit();
  }

 private:
  void displayLost();
  bool waitForForeignModifierRelease();

  std::function<void()> onDisplayLost_;
  std::atomic<bool> lossHandled_{false};
  std::shared_ptr<std::function<void()>> lostSlot_;
  DisplayPtr display_;
  std::string displayName_;
  InputCapabilities caps_;
  std::mutex workspaceMutex_;
  Workspace workspace_;
  KeyInjector injector_;
  X11Accessibility accessibility_;
  ClipboardPasteboards pasteboards_;
  // Last, so it goes first: a delayed restore still running finishes before
  // the pasteboards it writes to are destroyed.
  common::DispatchQueues queues_;
};

X11Platform::X11Platform(DisplayPtr display, std::shared_ptr<std::function<void()>> lostSlot,
                         std::function<void()> onDisplayLost)
    : onDisplayLost_(std::move(onDisplayLost)),
      lostSlot_(std::move(lostSlot)),
      display_(std::move(display)),
      displayName_(DisplayString(display_.get())),
      caps_(queryCapabilities(display_.get())),
      workspace_(display_.get()),
      injector_(display_.get()),
      pasteboards_(makeClipboardPasteboards(displayName_)) {
  *lostSlot_ = [this] { displayLost(); };
}

X11Platform::~X11Platform() {
  // Connections closing from here on are not a loss worth reporting.
  lossHandled_ = true;
  *lostSlot_ = nullptr;
}

void X11Platform::displayLost() {
  if (lossHandled_.exchange(true)) return;
  if (onDisplayLost_) {
    onDisplayLost_();
    return;
  }
  queues_.dispatchAsyncMain([] {
    X11EventTap::stopAllThreads();
    std::fputs("X11: lost the connection to the display\n", stderr);
    std::fflush(stdout);
    std::exit(kDisplayLostExitStatus);
  });
}

std::optional<RunningApplication> X11Platform::frontmostApplication() {
  std::lock_guard lock(workspaceMutex_);
  return workspace_.frontmostApplication();
}

std::optional<RunningApplication> X11Platform::runningApplication(std::int32_t pid) {
  std::lock_guard lock(workspaceMutex_);
  return workspace_.runningApplication(pid);
}

void X11Platform::activateApplication(std::int32_t pid) {
  std::lock_guard lock(workspaceMutex_);
  workspace_.activateApplication(pid);
}

// The window class names the terminal emulators; a terminal inside another
// application (an editor's terminal pane) shows by its accessible role.
FocusedWindowKind X11Platform::focusedWindowKind() {
  FocusedWindowKind byClass;
  {
    std::lock_guard lock(workspaceMutex_);
    byClass = workspace_.frontmostWindowKind();
  }
  if (byClass != FocusedWindowKind::kStandard) return byClass;
  return accessibility_.focusedElementIsTerminal() ? FocusedWindowKind::kTerminal
                                                   : FocusedWindowKind::kStandard;
}

std::unique_ptr<EventSource> X11Platform::createEventSource() {
  if (!caps_.xtest || connectionLost(display_)) return nullptr;
  return std::make_unique<EventSource>();
}

std::unique_ptr<KeyEvent> X11Platform::createKeyboardEvent(EventSource&, std::uint16_t virtualKey,
                                                           bool keyDown) {
  if (!caps_.xtest || !KeyInjector::canPost(virtualKey)) return nullptr;
  if (!KeyInjector::isModifierKey(virtualKey) && !waitForForeignModifierRelease()) return nullptr;
  return std::make_unique<X11KeyEvent>(virtualKey, keyDown);
}

// With Super held, Control-V reaches the application as Super-Control-V and
// pastes nothing, while the paste would count as made. So a key event is made
// once such a key is up; past the wait there is none, and the caller reports
// that its keys could not be made.
bool X11Platform::waitForForeignModifierRelease() {
  const std::uint64_t limit = monotonicNanoseconds() + kForeignModifierWaitNs;
  while (foreignModifiersHeld(display_.get())) {
    if (monotonicNanoseconds() >= limit) return false;
    sleepMicroseconds(kForeignModifierPollUs);
  }
  return true;
}

void X11Platform::postEvent(KeyEvent& event) {
  auto* keyEvent = dynamic_cast<X11KeyEvent*>(&event);
  if (keyEvent == nullptr) return;
  injector_.post(keyEvent->macKeyCode, keyEvent->keyDown, keyEvent->flags);
}

std::unique_ptr<EventTap> X11Platform::createEventTap(std::uint64_t mask, TapCallback callback,
                                                      void* userInfo) {
  if (callback == nullptr || !caps_.record) return nullptr;
  X11EventTap::Delivery delivery{mask, callback, userInfo, &queues_};
  return X11EventTap::start(displayName_, delivery, [this] { displayLost(); });
}

void X11Platform::enableEventTap(EventTap& tap, bool enable) {
  if (auto* x11Tap = dynamic_cast<X11EventTap*>(&tap)) x11Tap->setEnabled(enable);
}

}  // namespace

std::unique_ptr<Platform> makeX11Platform() { return makeX11Platform("", nullptr); }

std::unique_ptr<Platform> makeX11Platform(const std::string& displayName,
                                          std::function<void()> onDisplayLost) {
  // The connection reports its loss to the platform, which exists only once
  // the connection does: the hook goes through a slot the platform fills.
  auto slot = std::make_shared<std::function<void()>>();
  DisplayPtr display = openDisplay(displayName, [slot] {
    if (*slot) (*slot)();
  });
  if (!display) return nullptr;
  return std::make_unique<X11Platform>(std::move(display), std::move(slot), std::move(onDisplayLost));
}

}  // namespace tavu::platform::x11
