// Connections to the X server, opened with the backend's error policy.
//
// Xlib's defaults end the process: the error handler on any protocol error
// (a window that vanished mid-request), the I/O error handler when the server
// goes away. Every connection of this backend is opened here instead: protocol
// errors are ignored (the request simply has no effect and callers check what
// they read back), and losing the server calls the connection's `onLost` hook
// on the thread that noticed, after which every request on it fails quietly.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

namespace tavu::platform::x11 {

struct ConnectionState;

/// Closes a connection. A connection whose server has gone away is left open
/// on purpose (see x11_display.cpp).
class DisplayCloser {
 public:
  DisplayCloser() = default;
  explicit DisplayCloser(std::shared_ptr<ConnectionState> state) : state_(std::move(state)) {}
  void operator()(Display* display) const;
  /// Whether the connection's server has gone away.
  bool lost() const;

 private:
  std::shared_ptr<ConnectionState> state_;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

/// Frees memory that Xlib handed out (XFree).
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

/// Opens `name` (empty: $DISPLAY); nothing when no server answers. `onLost`
/// (may be empty) is called once, from whichever thread noticed, when the
/// server goes away.
DisplayPtr openDisplay(const std::string& name, std::function<void()> onLost);

/// Whether the server offers the extension `name`. Asks the core protocol,
/// which, unlike the extension libraries' own queries, prints nothing when
/// the extension is missing.
bool hasExtension(Display* display, const char* name);

/// Whether this connection has lost its server.
bool connectionLost(const DisplayPtr& display);

}  // namespace tavu::platform::x11
