// How far the request server's reader may read ahead of the main thread: it
// hands each line over without waiting for its answer, so a request costs
// one thread wake-up rather than two, and a burst of requests is served in
// one go; but no more than a few lines or bytes wait at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace tavu {

class RequestWindow {
 public:
  /// Lines and bytes that may wait for the main thread at once. A line
  /// longer than the byte limit still goes, alone.
  static constexpr std::size_t kMaxLines = 64;
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

  /// Waits until a line of `bytes` may be handed over and counts it in. The
  /// token gives its place back when destroyed (the line handled, or
  /// dropped unhandled). Null once the window is closed.
  std::shared_ptr<void> enter(std::size_t bytes);
  /// Waits until every line handed over has been handled or dropped, or the
  /// window is closed.
  void waitUntilEmpty();
  /// Releases a reader waiting here for good: the main thread is gone.
  void close();

 private:
  void leave(std::size_t bytes);

  std::mutex mutex_;
  std::condition_variable room_;  // a line left, or the window closed
  std::size_t lines_ = 0;
  std::size_t bytes_ = 0;
  bool closed_ = false;
};

}  // namespace tavu
