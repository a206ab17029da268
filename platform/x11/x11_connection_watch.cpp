#include "platform/x11/x11_connection_watch.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tavu::platform::x11 {

ConnectionWatch::ConnectionWatch(int fd, std::function<void()> onHangUp)
    : fd_(fd), onHangUp_(std::move(onHangUp)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ >= 0) thread_ = std::thread([this] { run(); });
}

ConnectionWatch::~ConnectionWatch() {
  if (thread_.joinable()) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ConnectionWatch::run() {
  // POLLIN is not asked for on the connection: data for Xlib must not wake
  // us, only the peer's hang-up (POLLRDHUP) and the errors poll always tells.
  pollfd watched[2] = {{fd_, POLLRDHUP, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || watched[1].revents != 0) return;
    if ((watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      onHangUp_();
      return;
    }
  }
}

}  // namespace tavu::platform::x11
