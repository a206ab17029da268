#include "platform/macos/mac_main_queue.h"

#include <CoreFoundation/CoreFoundation.h>
#include <time.h>

#include <memory>

#include "platform/macos/mac_dispatch_delay.h"

namespace tavu::platform::macos {
namespace {

// The run loop returns from a run at least this often, so a stop request
// that raced with the start of a run is seen within this time at worst.
constexpr CFTimeInterval kRunSliceSeconds = 1.0;

dispatch_queue_global_t userInitiatedQueue() {
  return dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0);
}

}  // namespace

MacMainQueue::MacMainQueue() : scheduled_(dispatch_group_create()) {}

MacMainQueue::~MacMainQueue() { waitForScheduledWork(); }

void MacMainQueue::runMainLoop() {
  // In the default mode on the main thread, the run loop also drains the main
  // dispatch queue, so it never returns "finished" for want of sources.
  while (!stopRequested_.load()) {
    @autoreleasepool {
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, kRunSliceSeconds, false);
    }
  }
}

void MacMainQueue::stopMainLoop() {
  stopRequested_.store(true);
  {
    std::lock_guard lock(syncMutex_);
    for (const auto& waiter : syncWaiters_) {
      if (!waiter->started) waiter->dropped = true;
    }
  }
  syncDone_.notify_all();
  // A stop sent while no run is under way would be lost; one queued on the
  // main queue is carried out by the run it ends.
  dispatch_async(dispatch_get_main_queue(), ^{
    CFRunLoopStop(CFRunLoopGetMain());
  });
}

// dispatch_async plus a wait rather than dispatch_sync, so a stop can release
// a caller whose work the ending run loop will never serve.
void MacMainQueue::dispatchSyncMain(std::function<void()> work) {
  auto waiter = std::make_shared<SyncWaiter>();
  {
    std::lock_guard lock(syncMutex_);
    if (stopRequested_.load()) return;
    syncWaiters_.insert(waiter);
  }
  std::function<void()>* task = &work;
  std::mutex* mutex = &syncMutex_;
  std::condition_variable* done = &syncDone_;
  dispatch_async(dispatch_get_main_queue(), ^{
    {
      std::lock_guard lock(*mutex);
      // Dropped: the caller is gone, and `task` with it.
      if (waiter->dropped) return;
      waiter->started = true;
    }
    @autoreleasepool {
      (*task)();
    }
    {
      std::lock_guard lock(*mutex);
      waiter->finished = true;
    }
    done->notify_all();
  });
  std::unique_lock lock(syncMutex_);
  syncDone_.wait(lock, [&] { return waiter->finished || waiter->dropped; });
  syncWaiters_.erase(waiter);
}

void MacMainQueue::dispatchAsyncMain(std::function<void()> work) {
  if (stopRequested_.load()) return;
  auto task = std::make_shared<std::function<void()>>(std::move(work));
  std::atomic<bool>* stopRequested = &stopRequested_;
  dispatch_async(dispatch_get_main_queue(), ^{
    // Queued before a stop, reached after it: dropped, as on the other
    // platforms.
    if (stopRequested->load()) return;
    @autoreleasepool {
      (*task)();
    }
  });
}

void MacMainQueue::dispatchBackground(std::function<void()> work) {
  auto task = std::make_shared<std::function<void()>>(std::move(work));
  dispatch_async(userInitiatedQueue(), ^{
    @autoreleasepool {
      (*task)();
    }
  });
}

void MacMainQueue::dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work) {
  auto task = std::make_shared<std::function<void()>>(std::move(work));
  dispatch_group_t group = scheduled_;
  dispatch_group_enter(group);
  const std::int64_t delay = delayUntil(deadlineNanoseconds, monotonicNanoseconds());
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), userInitiatedQueue(), ^{
    @autoreleasepool {
      (*task)();
    }
    // Left only after the task ran, so work it scheduled is already counted.
    dispatch_group_leave(group);
  });
}

void MacMainQueue::waitForScheduledWork() { dispatch_group_wait(scheduled_, DISPATCH_TIME_FOREVER); }

std::uint64_t MacMainQueue::monotonicNanoseconds() { return clock_gettime_nsec_np(CLOCK_UPTIME_RAW); }

}  // namespace tavu::platform::macos
