#include "wire/background_task.h"

#include <utility>

namespace tavu {

std::function<void()> BackgroundTask::wrap(std::function<void()> work) {
  return [shared = shared_, work = std::move(work)] {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->cancelled) return;
      shared->running = true;
    }
    work();
    // Notified under the lock: the owner may go as soon as it sees `done`.
    std::lock_guard lock(shared->mutex);
    shared->done = true;
    shared->finished.notify_all();
  };
}

void BackgroundTask::finishOrCancel() {
  std::unique_lock lock(shared_->mutex);
  shared_->cancelled = true;
  shared_->finished.wait(lock, [&] { return !shared_->running || shared_->done; });
}

}  // namespace tavu
