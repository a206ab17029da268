// Work handed to a background queue that its owner must see the end of
// before it lets go of what the work uses.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tavu {

class BackgroundTask {
 public:
  /// The work to hand to the queue. It runs at most once.
  std::function<void()> wrap(std::function<void()> work);
  /// Returns once the work has finished, or when it has not started yet,
  /// makes sure it never will. The work must be on its way to an end (woken
  /// from any wait) for this to return.
  void finishOrCancel();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    bool cancelled = false;
    bool running = false;
    bool done = false;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace tavu
