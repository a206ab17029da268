#include "platform/wayland/wayland_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavu::platform::wayland {
namespace {

// How often a waiting writer looks whether it should stop.
constexpr int kStopCheckMs = 100;

void writeAll(int fd, const SharedBytes& data, const std::atomic<bool>& stop) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t sent = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  while (sent < data.size() && !stop) {
    ssize_t n = ::write(fd, data.data() + sent, data.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      lastProgress = std::chrono::steady_clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;  // the reader went away
    if (std::chrono::steady_clock::now() - lastProgress > kTransferStallLimit) break;
    pollfd pfd{fd, POLLOUT, 0};
    ::poll(&pfd, 1, kStopCheckMs);
  }
  ::close(fd);
}

}  // namespace

TransferWriters::~TransferWriters() {
  stop_ = true;
  std::lock_guard lock(mutex_);
  for (Writer& writer : writers_) writer.thread.join();
}

void TransferWriters::send(int fd, SharedBytes data) {
  std::lock_guard lock(mutex_);
  reapFinished();
  Writer& writer = writers_.emplace_back();
  writer.thread = std::thread([fd, data = std::move(data), &writer, this] {
    writeAll(fd, data, stop_);
    writer.done = true;
  });
}

void TransferWriters::drain(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      reapFinished();
      if (writers_.empty()) return;
    }
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TransferWriters::reapFinished() {
  for (auto it = writers_.begin(); it != writers_.end();) {
    if (it->done) {
      it->thread.join();
      it = writers_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<Bytes> readToEnd(int fd, ReadBudget& budget, std::chrono::milliseconds stallLimit) {
  Bytes out;
  std::uint8_t chunk[65536];
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(budget.deadline() - now);
    if (untilDeadline.count() <= 0) break;
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(std::min(stallLimit, untilDeadline).count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) break;
    if (n == 0) {
      ::close(fd);
      return out;
    }
    if (static_cast<std::size_t>(n) > budget.maxBytes - budget.received) break;
    budget.received += static_cast<std::size_t>(n);
    out.insert(out.end(), chunk, chunk + n);
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace tavu::platform::wayland
