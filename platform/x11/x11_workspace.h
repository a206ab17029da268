// The workspace of the X11 desktop: which application is in front, the
// applications that own windows, and bringing one forward.
//
// An application is a top-level client window: its process from _NET_WM_PID,
// its name from WM_CLASS (class, else instance), its identifier from the
// application id it advertises (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE).
// With a live EWMH window manager the active window and the client list come
// from it; without one (bare X servers) from the input focus and the tree.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform::x11 {

class Workspace {
 public:
  /// Uses, but does not own, the connection; call from one thread at a time.
  explicit Workspace(Display* display);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::optional<RunningApplication> frontmostApplication();
  std::optional<RunningApplication> runningApplication(std::int32_t pid);
  /// Asks the window manager to activate the application's window, or, with
  /// none running, raises it and gives it the input focus. Not checked.
  void activateApplication(std::int32_t pid);

  /// The kind of the frontmost window by its WM_CLASS; kStandard when there
  /// is none or it names no terminal.
  FocusedWindowKind frontmostWindowKind();
  /// Whether the frontmost window owns `selection` (the owner may be any
  /// window inside it).
  bool frontmostWindowOwns(Atom selection);

 private:
  struct Atoms {
    Atom netSupported, netSupportingWmCheck, netActiveWindow, netClientList, netWmPid, wmState,
        gtkApplicationId, kdeDesktopFile, timestampProbe;
  };

  bool windowManagerSupports(Atom feature);
  Window frontmostWindow();
  Window clientWindowOf(Window window);
  Window clientInside(Window topLevel);
  std::vector<Window> clientWindows();
  Window windowOfProcess(std::int32_t pid);
  std::optional<std::int32_t> processOf(Window window);
  std::optional<RunningApplication> describe(Window window);
  Time serverTime();

  Display* display_;
  Window root_;
  Atoms atoms_{};
  // An unmapped window of our own, made on first need, for server timestamps.
  Window timestampWindow_ = 0;
};

}  // namespace tavu::platform::x11
