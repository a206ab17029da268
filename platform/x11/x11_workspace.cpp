#include "platform/x11/x11_workspace.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/x11/x11_terminal_classes.h"
#include "platform/x11/x11_window_properties.h"

namespace tavu::platform::x11 {
namespace {

// Nesting bounds for the tree walks: clients sit at most a few levels below
// a window manager's frame, and a cycle-free tree is not guaranteed while
// windows are being reparented.
constexpr int kMaxClimb = 64;
constexpr int kMaxSearchDepth = 3;

// The EWMH source indication for a request made on the user's behalf, which
// window managers' focus-stealing prevention lets through.
constexpr long kSourceUserAction = 2;

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// WM_CLASS is "instance\0class\0": the class names the application, the
// instance stands in when the class is empty.
std::optional<std::string> applicationName(const std::string& wmClass) {
  std::size_t split = wmClass.find('\0');
  std::string instance = wmClass.substr(0, split);
  std::string className;
  if (split != std::string::npos) {
    className = wmClass.substr(split + 1);
    className = className.substr(0, className.find('\0'));
  }
  if (!className.empty()) return className;
  if (!instance.empty()) return instance;
  return std::nullopt;
}

}  // namespace

Workspace::Workspace(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
  const char* names[] = {"_NET_SUPPORTED",       "_NET_SUPPORTING_WM_CHECK",
                         "_NET_ACTIVE_WINDOW",   "_NET_CLIENT_LIST",
                         "_NET_WM_PID",          "WM_STATE",
                         "_GTK_APPLICATION_ID",  "_KDE_NET_WM_DESKTOP_FILE",
                         "_TAVU_TIMESTAMP_PROBE"};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(display_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  atoms_ = Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8]};
}

Workspace::~Workspace() {
  if (timestampWindow_ != 0) XDestroyWindow(display_, timestampWindow_);
}

std::optional<RunningApplication> Workspace::frontmostApplication() {
  Window front = frontmostWindow();
  if (front == 0) return std::nullopt;
  std::optional<RunningApplication> app = describe(front);
  if (app) app->isActive = true;
  return app;
}

std::optional<RunningApplication> Workspace::runningApplication(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  Window window = windowOfProcess(pid);
  if (window == 0) return std::nullopt;
  std::optional<RunningApplication> app = describe(window);
  if (!app) return std::nullopt;
  Window front = frontmostWindow();
  app->isActive = front != 0 && processOf(front) == pid;
  return app;
}

void Workspace::activateApplication(std::int32_t pid) {
  if (pid <= 0) return;
  Window window = windowOfProcess(pid);
  if (window == 0) return;
  if (windowManagerSupports(atoms_.netActiveWindow)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms_.netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = kSourceUserAction;
    event.xclient.data.l[1] = static_cast<long>(serverTime());
    event.xclient.data.l[2] = static_cast<long>(frontmostWindow());
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else if (isViewable(display_, window)) {
    // No window manager: raise the top-level and focus the client ourselves.
    Window topLevel = window;
    for (int step = 0; step < kMaxClimb; ++step) {
      std::optional<Window> parent = parentOf(display_, topLevel);
      if (!parent || *parent == root_) break;
      topLevel = *parent;
    }
    XMapRaised(display_, topLevel);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  }
  XSync(display_, False);
}

FocusedWindowKind Workspace::frontmostWindowKind() {
  Window front = frontmostWindow();
  if (front == 0) return FocusedWindowKind::kStandard;
  std::optional<std::string> wmClass = readText(display_, front, XA_WM_CLASS);
  if (!wmClass) return FocusedWindowKind::kStandard;
  std::string_view names(*wmClass);
  std::size_t split = names.find('\0');
  std::string_view instanceName = names.substr(0, split);
  std::string_view className = split == std::string_view::npos ? std::string_view() : names.substr(split + 1);
  className = className.substr(0, className.find('\0'));
  return windowKindForClass(instanceName, className);
}

bool Workspace::frontmostWindowOwns(Atom selection) {
  Window owner = XGetSelectionOwner(display_, selection);
  if (owner == None) return false;
  Window front = frontmostWindow();
  return front != 0 && clientWindowOf(owner) == front;
}

// Whether a window manager is running (its check window exists and points at
// itself, so properties left behind by a dead one do not count) and lists
// the feature as supported.
bool Workspace::windowManagerSupports(Atom feature) {
  std::optional<unsigned long> check = readCardinal(display_, root_, atoms_.netSupportingWmCheck, XA_WINDOW);
  if (!check || *check == 0) return false;
  std::optional<unsigned long> self = readCardinal(display_, *check, atoms_.netSupportingWmCheck, XA_WINDOW);
  if (!self || *self != *check) return false;
  std::vector<unsigned long> supported = readCardinals(display_, root_, atoms_.netSupported, XA_ATOM);
  return std::find(supported.begin(), supported.end(), feature) != supported.end();
}

Window Workspace::frontmostWindow() {
  if (windowManagerSupports(atoms_.netActiveWindow)) {
    return readCardinal(display_, root_, atoms_.netActiveWindow, XA_WINDOW).value_or(0);
  }
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(display_, &focus, &revertTo);
  if (focus == None || focus == PointerRoot || focus == root_) return 0;
  return clientWindowOf(focus);
}

// The client window holding `window`: the nearest ancestor with WM_STATE, or,
// without one, the client inside its top-level window.
Window Workspace::clientWindowOf(Window window) {
  Window current = window;
  for (int step = 0; step < kMaxClimb; ++step) {
    if (hasProperty(display_, current, atoms_.wmState)) return current;
    std::optional<Window> parent = parentOf(display_, current);
    if (!parent) return 0;
    if (*parent == root_) return clientInside(current);
    current = *parent;
  }
  return 0;
}

// The window with WM_STATE inside a top-level window (a window manager's
// frame holds its client a level or two down), else the top-level itself:
// without a window manager nobody sets WM_STATE.
Window Workspace::clientInside(Window topLevel) {
  std::deque<std::pair<Window, int>> pending{{topLevel, 0}};
  while (!pending.empty()) {
    auto [window, depth] = pending.front();
    pending.pop_front();
    if (hasProperty(display_, window, atoms_.wmState)) return window;
    if (depth == kMaxSearchDepth) continue;
    for (Window child : childrenOf(display_, window)) pending.emplace_back(child, depth + 1);
  }
  return topLevel;
}

std::vector<Window> Workspace::clientWindows() {
  if (windowManagerSupports(atoms_.netClientList)) {
    std::vector<unsigned long> list = readCardinals(display_, root_, atoms_.netClientList, XA_WINDOW);
    return std::vector<Window>(list.begin(), list.end());
  }
  std::vector<Window> clients;
  for (Window topLevel : childrenOf(display_, root_)) clients.push_back(clientInside(topLevel));
  return clients;
}

// The process's window nearest the top of the stack, a viewable one first.
Window Workspace::windowOfProcess(std::int32_t pid) {
  std::vector<Window> clients = clientWindows();
  Window hidden = 0;
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
    if (processOf(*it) != pid) continue;
    if (isViewable(display_, *it)) return *it;
    if (hidden == 0) hidden = *it;
  }
  return hidden;
}

std::optional<std::int32_t> Workspace::processOf(Window window) {
  std::optional<unsigned long> pid = readCardinal(display_, window, atoms_.netWmPid, XA_CARDINAL);
  if (!pid || *pid == 0 || *pid > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*pid);
}

std::optional<RunningApplication> Workspace::describe(Window window) {
  RunningApplication app;
  app.processIdentifier = processOf(window).value_or(0);
  if (std::optional<std::string> wmClass = readText(display_, window, XA_WM_CLASS)) {
    app.localizedName = applicationName(*wmClass);
  }
  app.bundleIdentifier = nonEmpty(readText(display_, window, atoms_.gtkApplicationId));
  if (!app.bundleIdentifier)
    app.bundleIdentifier = nonEmpty(readText(display_, window, atoms_.kdeDesktopFile));
  if (!app.localizedName && app.processIdentifier == 0) return std::nullopt;
  return app;
}

// A real server timestamp: the time of a zero-length change to a property of
// our own window. Window managers weigh activation requests by it.
Time Workspace::serverTime() {
  if (timestampWindow_ == 0) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    timestampWindow_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attributes);
  }
  XChangeProperty(display_, timestampWindow_, atoms_.timestampProbe, XA_INTEGER, 8, PropModeAppend, nullptr,
                  0);
  // The event precedes the sync's reply, so it is queued once the sync returns.
  XSync(display_, False);
  XEvent event{};
  if (XCheckTypedWindowEvent(display_, timestampWindow_, PropertyNotify, &event)) return event.xproperty.time;
  return CurrentTime;
}

}  // namespace tavu::platform::x11
