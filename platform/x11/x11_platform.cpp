#include "platform/x11/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/common/dispatch_queues.h"
#include "platform/common/process_environment.h"
#include "platform/x11/x11_accessibility.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_connection_watch.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_event_tap.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_workspace.h"

namespace tavu::platform::x11 {
namespace {

// What the server offers for injecting and observing input; fixed for the
// server's lifetime.
struct InputCapabilities {
  bool xtest = false;
  bool xinput22 = false;
};

InputCapabilities queryCapabilities(Display* display) {
  InputCapabilities caps;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  // The extension libraries print to stderr when asked about an extension
  // the server lacks: ask the core protocol first.
  caps.xtest =
      hasExtension(display, "XTEST") && XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
  if (hasExtension(display, "XInputExtension")) {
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
  void dispatchAsyncMain(std::function<void()> work) override { queues_.dispatchAsyncMain(std::move(work)); }
  void dispatchBackground(std::function<void()> work) override {
    queues_.dispatchBackground(std::move(work));
  }
  void dispatchAfter(std::uint64_t deadline, std::function<void()> work) override {
    queues_.dispatchAfter(deadline, std::move(work));
  }
  void waitForScheduledWork() override { queues_.waitForScheduledWork(); }

  // Trusted: the helper can both inject input and observe it.
  bool isProcessTrusted() override { return caps_.xtest && caps_.xinput22; }
  bool isSecureEventInputEnabled() override { return accessibility_.isSecureEventInputEnabled(); }
  AXElementRef createSystemWideElement() override { return accessibility_.createSystemWideElement(); }
  AXCopyResult copyAttributeValue(const AXElement& element, std::string_view attribute) override {
    return accessibility_.copyAttributeValue(element, attribute);
  }
  AXTextExcerpt copyTextAroundSelection(const AXElement& element, std::int64_t radius) override {
    return accessibility_.copyTextAroundSelection(element, radius);
  }

  std::optional<RunningApplication> frontmostApplication() override;
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
  void activateApplication(std::int32_t pid) override;

  Pasteboard& generalPasteboard() override { return *pasteboards_.general; }
  std::unique_ptr<Pasteboard> pasteboardWithUniqueName() override { return pasteboards_.makeUnique(); }

  std::uint64_t currentModifierFlags() override { return x11::currentModifierFlags(display_.get()); }
  bool strayModifierHeld() override { return foreignModifiersHeld(display_.get()); }
  std::unique_ptr<EventSource> createEventSource() override;
  std::unique_ptr<KeyEvent> createKeyboardEvent(EventSource& source, std::uint16_t virtualKey,
                                                bool keyDown) override;
  void postEvent(KeyEvent& event) override;

  std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, TapCallback callback, void* userInfo) override;
  void enableEventTap(EventTap& tap, bool enable) override;
  // The tap listens to XInput 2 raw events; that is what listening needs here.
  bool preflightListenEventAccess() override { return caps_.xinput22; }

  // Linux desktops keep no such preference.
  PreferenceValue copyAppPreference(std::string_view, std::string_view) override { return {}; }

  FocusedWindowKind focusedWindowKind() override;
  Pasteboard* selectionPasteboard() override { return pasteboards_.selection.get(); }
  bool focusedWindowOwnsSelection() override {
    std::lock_guard lock(workspaceMutex_);
    return workspace_.frontmostWindowOwns(XA_PRIMARY);
  }

  bool sessionLost() override { return sessionLost_.load(); }
  void prepareToExit() override {
    if (!sessionLost_ && pasteboards_.prepareToExit) pasteboards_.prepareToExit();
  }

 private:
  void displayLost();

  std::function<void()> onDisplayLost_;
  std::atomic<bool> lossHandled_{false};
  std::atomic<bool> sessionLost_{false};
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
  // After the queues, so it is gone before they are: it stops the main loop.
  std::unique_ptr<ConnectionWatch> watch_;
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
  // An idle helper sends the server nothing, so only watching the socket
  // tells it that the server went away.
  watch_ = std::make_unique<ConnectionWatch>(ConnectionNumber(display_.get()), [this] { displayLost(); });
}

X11Platform::~X11Platform() {
  // Connections closing from here on are not a loss worth reporting.
  lossHandled_ = true;
  watch_.reset();
  *lostSlot_ = nullptr;
}

void X11Platform::displayLost() {
  if (lossHandled_.exchange(true)) return;
  sessionLost_ = true;
  if (onDisplayLost_) {
    onDisplayLost_();
    return;
  }
  // The mode ends in order from here: the request being handled is answered,
  // no further line is handled, the threads stop and the status is 3.
  std::fputs("X11: lost the connection to the display\n", stderr);
  queues_.stopMainLoop();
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
  return std::make_unique<X11KeyEvent>(virtualKey, keyDown);
}

void X11Platform::postEvent(KeyEvent& event) {
  auto* keyEvent = dynamic_cast<X11KeyEvent*>(&event);
  if (keyEvent == nullptr) return;
  injector_.post(keyEvent->macKeyCode, keyEvent->keyDown, keyEvent->flags);
}

std::unique_ptr<EventTap> X11Platform::createEventTap(std::uint64_t mask, TapCallback callback,
                                                      void* userInfo) {
  if (callback == nullptr || !caps_.xinput22) return nullptr;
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
