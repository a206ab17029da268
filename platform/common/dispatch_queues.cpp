#include "platform/common/dispatch_queues.h"

#include <time.h>

#include <chrono>

namespace tavu::platform::common {

DispatchQueues::~DispatchQueues() {
  {
    std::lock_guard lock(timerMutex_);
    timerQuit_ = true;
  }
  timerCv_.notify_all();
  if (timerThread_.joinable()) timerThread_.join();
}

std::uint64_t DispatchQueues::monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

void DispatchQueues::runMainLoop() {
  std::unique_lock lock(mainMutex_);
  for (;;) {
    mainCv_.wait(lock, [&] { return mainStopped_ || !mainTasks_.empty(); });
    if (mainStopped_) break;
    auto task = std::move(mainTasks_.front());
    mainTasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  // Work queued after the stop is dropped; a waiting dispatchSyncMain is
  // released by its own stopped check.
  mainTasks_.clear();
}

void DispatchQueues::stopMainLoop() {
  {
    std::lock_guard lock(mainMutex_);
    mainStopped_ = true;
  }
  mainCv_.notify_all();
}

void DispatchQueues::dispatchSyncMain(std::function<void()> work) {
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  {
    std::lock_guard lock(mainMutex_);
    if (mainStopped_) return;
    mainTasks_.emplace_back([&] {
      work();
      std::lock_guard doneLock(doneMutex);
      done = true;
      doneCv.notify_all();
    });
  }
  mainCv_.notify_all();
  std::unique_lock doneLock(doneMutex);
  doneCv.wait(doneLock, [&] {
    if (done) return true;
    std::lock_guard lock(mainMutex_);
    return mainStopped_;
  });
}

void DispatchQueues::dispatchAsyncMain(std::function<void()> work) {
  {
    std::lock_guard lock(mainMutex_);
    if (mainStopped_) return;
    mainTasks_.push_back(std::move(work));
  }
  mainCv_.notify_all();
}

void DispatchQueues::dispatchBackground(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

void DispatchQueues::dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work) {
  {
    std::lock_guard lock(timerMutex_);
    timers_.emplace(deadlineNanoseconds, std::move(work));
    if (!timerThread_.joinable()) timerThread_ = std::thread([this] { timerLoop(); });
  }
  timerCv_.notify_all();
}

void DispatchQueues::waitForScheduledWork() {
  std::unique_lock lock(timerMutex_);
  timerCv_.wait(lock, [&] { return timerQuit_ || (timers_.empty() && timersRunning_ == 0); });
}

void DispatchQueues::timerLoop() {
  std::unique_lock lock(timerMutex_);
  while (!timerQuit_) {
    if (timers_.empty()) {
      timerCv_.wait(lock);
      continue;
    }
    auto first = timers_.begin();
    std::uint64_t now = monotonicNanoseconds();
    if (first->first > now) {
      timerCv_.wait_for(lock, std::chrono::nanoseconds(first->first - now));
      continue;
    }
    auto task = std::move(first->second);
    timers_.erase(first);
    ++timersRunning_;
    lock.unlock();
    task();
    lock.lock();
    --timersRunning_;
    timerCv_.notify_all();
  }
}

}  // namespace tavu::platform::common
