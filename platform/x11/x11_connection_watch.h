// Notices at once that the X server hung up on a connection, even while the
// helper sends it nothing: a thread of its own polls the connection's socket
// for the hang-up only, never reading from it, so Xlib's own reading and
// writing on other threads are untouched.
#pragma once

#include <functional>
#include <thread>

namespace tavu::platform::x11 {

class ConnectionWatch {
 public:
  /// Watches socket `fd`; calls `onHangUp` once, from the watching thread,
  /// when the server closes it.
  ConnectionWatch(int fd, std::function<void()> onHangUp);
  /// Stops watching and waits for the thread.
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

 private:
  void run();

  int fd_;
  int wakeFd_ = -1;
  std::function<void()> onHangUp_;
  std::thread thread_;
};

}  // namespace tavu::platform::x11
