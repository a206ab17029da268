#include "server/request_window.h"

namespace tavu {

std::shared_ptr<void> RequestWindow::enter(std::size_t bytes) {
  std::unique_lock lock(mutex_);
  room_.wait(lock,
             [&] { return closed_ || lines_ == 0 || (lines_ < kMaxLines && bytes_ + bytes <= kMaxBytes); });
  if (closed_) return nullptr;
  ++lines_;
  bytes_ += bytes;
  return std::shared_ptr<void>(this, [bytes](RequestWindow* window) { window->leave(bytes); });
}

void RequestWindow::leave(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    --lines_;
    bytes_ -= bytes;
  }
  room_.notify_all();
}

void RequestWindow::waitUntilEmpty() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return closed_ || lines_ == 0; });
}

void RequestWindow::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

}  // namespace tavu
