#include "platform/x11/x11_display.h"

#include <atomic>
#include <mutex>

namespace tavu::platform::x11 {

struct ConnectionState {
  std::atomic<bool> lost{false};
  std::function<void()> onLost;
};

namespace {

// Protocol errors are expected (windows vanish between two requests) and
// never fatal; callers see the failure in what they read back.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// The owning connection reports the loss through its exit handler; printing
// belongs to whoever decides what the loss means.
int quietIOError(Display*) { return 0; }

// Called instead of exit() when a connection's server goes away. Returning
// leaves the connection marked dead: later requests return at once.
void connectionLostExit(Display*, void* data) {
  auto* state = static_cast<ConnectionState*>(data);
  if (state->lost.exchange(true)) return;
  if (state->onLost) state->onLost();
}

void installProcessHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(quietIOError);
  });
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  if (display == nullptr) return;
  // HACK: XCloseDisplay blocks forever on a connection whose server died while
  // another thread was waiting on it (the tap's thread in XPending). The server is
  // gone, so the only cost of not closing is the client-side memory.
  if (lost()) return;
  XCloseDisplay(display);
}

bool DisplayCloser::lost() const { return state_ && state_->lost.load(); }

DisplayPtr openDisplay(const std::string& name, std::function<void()> onLost) {
  installProcessHandlers();
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (display == nullptr) return DisplayPtr();
  auto state = std::make_shared<ConnectionState>();
  state->onLost = std::move(onLost);
  // The state outlives the connection: the deleter holds it.
  XSetIOErrorExitHandler(display, connectionLostExit, state.get());
  return DisplayPtr(display, DisplayCloser(std::move(state)));
}

bool hasExtension(Display* display, const char* name) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  return XQueryExtension(display, name, &opcode, &event, &error) != 0;
}

bool connectionLost(const DisplayPtr& display) { return display && display.get_deleter().lost(); }

}  // namespace tavu::platform::x11
