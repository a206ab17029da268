#include "platform/common/dispatch_queues.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace tavu::platform::common {

DispatchQueues::DispatchQueues() {
  // Both ends non-blocking: a full pipe already means a wake-up is pending,
  // and the loop drains it without waiting.
  int ends[2];
  if (::pipe(ends) != 0) return;
  for (int fd : ends) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  wakeRead_ = ends[0];
  wakeWrite_ = ends[1];
}

DispatchQueues::~DispatchQueues() {
  // A thread still writing its wake-up byte finishes before the pipe closes
  // (a write to a closed, perhaps reused, fd would hit some other file).
  { std::lock_guard lock(mainMutex_); }
  while (wakesInFlight_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  {
    std::lock_guard lock(timerMutex_);
    timerQuit_ = true;
  }
  timerCv_.notify_all();
  if (timerThread_.joinable()) timerThread_.join();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

std::uint64_t DispatchQueues::monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

bool DispatchQueues::claimWakeLocked() {
  if (wakeWrite_ < 0 || wakePending_.exchange(true, std::memory_order_acq_rel)) return false;
  wakesInFlight_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void DispatchQueues::sendWake() {
  const char byte = 0;
  while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
  }
  // The last touch of this object by the waking thread.
  wakesInFlight_.fetch_sub(1, std::memory_order_release);
}

bool DispatchQueues::enqueueMain(std::function<void()> work) {
  bool wake = false;
  {
    std::lock_guard lock(mainMutex_);
    if (mainStopped_.load(std::memory_order_relaxed)) return false;
    mainTasks_.push_back(std::move(work));
    wake = claimWakeLocked();
  }
  if (wake) sendWake();
  return true;
}

void DispatchQueues::runMainLoop() {
  PollSet pollSet;
  // Swapped with the queue whole, so neither allocates once warm.
  std::vector<std::function<void()>> batch;
  while (!mainStopped_.load(std::memory_order_acquire)) {
    batch.clear();
    {
      std::lock_guard lock(mainMutex_);
      batch.swap(mainTasks_);
    }
    if (batch.empty()) {
      waitForWork(pollSet);
      continue;
    }
    for (auto& task : batch) {
      if (mainStopped_.load(std::memory_order_acquire)) break;
      task();
      // Destroyed at once: a dispatchSyncMain caller is released by it.
      task = nullptr;
    }
  }
  // Work queued after the stop is dropped, which releases its waiters too.
  // Taken under the lock: the loop cannot return while a stopping thread
  // still holds it (its wake-up byte the destructor waits for).
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(mainMutex_);
  dropped.swap(mainTasks_);
}

void DispatchQueues::waitForWork(PollSet& set) {
  // Read without the lock on the hot path: the lock is the one every
  // hand-off takes, and the watches rarely change.
  if (watchesVersion_.load(std::memory_order_acquire) != set.version) {
    std::lock_guard lock(mainMutex_);
    set.watches = watches_;
    set.version = watchesVersion_.load(std::memory_order_relaxed);
    set.fds.assign(1, {wakeRead_, POLLIN, 0});
    for (const Watch& watch : set.watches) set.fds.push_back({watch.fd, POLLIN, 0});
  }
  std::vector<pollfd>& fds = set.fds;
  const std::vector<Watch>& watches = set.watches;
  // Without a wake-up pipe (no fds left at start) the loop still works, by
  // looking at its queue every millisecond.
  if (::poll(fds.data(), fds.size(), wakeRead_ >= 0 ? -1 : 1) <= 0) return;
  if (fds[0].revents != 0) {
    // At most one byte is ever pending, so one read empties the pipe. Read
    // before the flag is cleared: a task queued in between finds the flag
    // still set and writes nothing, and the loop takes its queue next. No
    // lock: a thread that queued work under it may still be writing.
    char bytes[64];
    while (::read(wakeRead_, bytes, sizeof bytes) < 0 && errno == EINTR) {
    }
    wakePending_.store(false, std::memory_order_release);
  }
  for (std::size_t i = 0; i < watches.size(); ++i) {
    short ready = fds[i + 1].revents;
    if (ready == 0) continue;
    // A callback that changed the watches or stopped the loop makes the rest
    // of this poll's results stale; the next poll reports them again.
    if (watchesVersion_.load(std::memory_order_acquire) != set.version ||
        mainStopped_.load(std::memory_order_acquire)) {
      return;
    }
    if ((ready & POLLNVAL) != 0) {
      unwatchFileDescriptor(watches[i].fd);
    } else {
      (*watches[i].onReadable)();
    }
  }
}

void DispatchQueues::stopMainLoop() {
  bool wake = false;
  {
    std::lock_guard lock(mainMutex_);
    mainStopped_.store(true, std::memory_order_release);
    wake = claimWakeLocked();
  }
  if (wake) sendWake();
}

void DispatchQueues::dispatchSyncMain(std::function<void()> work) {
  // Set to 1 once the task is gone: run, or dropped at a stop. Shared by both
  // sides: the waiter may see it and return while the main thread is still
  // inside the notification. A futex-backed wait: no mutex for the two
  // threads to collide on.
  struct Release {
    explicit Release(std::shared_ptr<std::atomic<std::uint32_t>> d) : done(std::move(d)) {}
    ~Release() {
      done->store(1, std::memory_order_release);
      done->notify_all();
    }
    std::shared_ptr<std::atomic<std::uint32_t>> done;
  };
  auto done = std::make_shared<std::atomic<std::uint32_t>>(0);
  enqueueMain([release = std::make_shared<Release>(done), work = std::move(work)] { work(); });
  while (done->load(std::memory_order_acquire) == 0) done->wait(0, std::memory_order_acquire);
}

void DispatchQueues::dispatchAsyncMain(std::function<void()> work) { enqueueMain(std::move(work)); }

void DispatchQueues::watchFileDescriptor(int fd, std::function<void()> onReadable) {
  bool wake = false;
  {
    std::lock_guard lock(mainMutex_);
    std::erase_if(watches_, [&](const Watch& watch) { return watch.fd == fd; });
    watches_.push_back({fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
    watchesVersion_.fetch_add(1, std::memory_order_release);
    // A loop asleep in poll must add the fd to its set now.
    wake = claimWakeLocked();
  }
  if (wake) sendWake();
}

void DispatchQueues::unwatchFileDescriptor(int fd) {
  bool wake = false;
  {
    std::lock_guard lock(mainMutex_);
    if (std::erase_if(watches_, [&](const Watch& watch) { return watch.fd == fd; }) == 0) return;
    watchesVersion_.fetch_add(1, std::memory_order_release);
    wake = claimWakeLocked();
  }
  if (wake) sendWake();
}

void DispatchQueues::dispatchBackground(std::function<void()> work) { std::thread(std::move(work)).detach(); }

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
