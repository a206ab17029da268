#include "platform/common/dispatch_queues.h"

#include <time.h>

#include <chrono>
#include <memory>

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

namespace {

// How long a waiting side polls before it sleeps. A request's answer usually
// comes back within this, and polling saves two thread wake-ups per request.
constexpr auto kSpin = std::chrono::microseconds(50);

// A polite busy-wait step: no system call, just a hint to the core.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

template <typename Ready>
bool spinUntil(Ready ready) {
  auto until = std::chrono::steady_clock::now() + kSpin;
  do {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      relax();
    }
  } while (std::chrono::steady_clock::now() < until);
  return ready();
}

}  // namespace

void DispatchQueues::runMainLoop() {
  for (;;) {
    spinUntil([&] { return mainQueued_.load(std::memory_order_acquire) > 0; });
    std::unique_lock lock(mainMutex_);
    mainSleeping_ = true;
    mainCv_.wait(lock, [&] { return mainStopped_ || !mainTasks_.empty(); });
    mainSleeping_ = false;
    if (mainStopped_) {
      // Work queued after the stop is dropped; a waiting dispatchSyncMain is
      // released by its own stopped check.
      mainTasks_.clear();
      mainQueued_.store(0);
      return;
    }
    auto task = std::move(mainTasks_.front());
    mainTasks_.pop_front();
    mainQueued_.fetch_sub(1, std::memory_order_relaxed);
    lock.unlock();
    task();
  }
}

void DispatchQueues::stopMainLoop() {
  // Notified under the lock: runMainLoop cannot return, and its owner cannot
  // destroy the queues, while a stopping thread still touches them.
  std::lock_guard lock(mainMutex_);
  mainStopped_ = true;
  mainCv_.notify_all();
}

void DispatchQueues::dispatchSyncMain(std::function<void()> work) {
  // Shared by both sides: the waiter may see `done` and return while the main
  // thread is still inside the notification.
  struct Completion {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable cv;
  };
  auto completion = std::make_shared<Completion>();
  bool wake = false;
  {
    std::lock_guard lock(mainMutex_);
    if (mainStopped_) return;
    mainTasks_.emplace_back([completion, work = std::move(work)] {
      work();
      std::lock_guard doneLock(completion->mutex);
      completion->done.store(true, std::memory_order_release);
      completion->cv.notify_all();
    });
    mainQueued_.fetch_add(1, std::memory_order_release);
    wake = mainSleeping_;
  }
  if (wake) mainCv_.notify_all();
  if (spinUntil([&] { return completion->done.load(std::memory_order_acquire); })) return;
  std::unique_lock doneLock(completion->mutex);
  completion->cv.wait(doneLock, [&] {
    if (completion->done.load(std::memory_order_acquire)) return true;
    std::lock_guard lock(mainMutex_);
    return mainStopped_;
  });
}

void DispatchQueues::dispatchAsyncMain(std::function<void()> work) {
  bool wake = false;
  {
    std::lock_guard lock(mainMutex_);
    if (mainStopped_) return;
    mainTasks_.push_back(std::move(work));
    mainQueued_.fetch_add(1, std::memory_order_release);
    wake = mainSleeping_;
  }
  if (wake) mainCv_.notify_all();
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
