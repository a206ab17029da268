// The main queue and timers on macOS: the main thread runs the main run loop
// (which also serves the main dispatch queue and the event tap's source);
// other threads hand it work with dispatch_sync; delayed work runs on a global
// queue of user-initiated quality of service at its deadline.
#pragma once

#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace tavu::platform::macos {

class MacMainQueue {
 public:
  MacMainQueue();
  /// Waits for the delayed work still pending: its blocks refer to the
  /// platform, which must outlive them.
  ~MacMainQueue();
  MacMainQueue(const MacMainQueue&) = delete;
  MacMainQueue& operator=(const MacMainQueue&) = delete;

  void runMainLoop();
  void stopMainLoop();
  /// Runs work on the main thread and waits. Work that has not started when
  /// the loop is asked to stop is dropped and its caller released, as no run
  /// loop would ever serve it.
  void dispatchSyncMain(std::function<void()> work);
  /// Runs work on the main thread without waiting; work not started when
  /// the loop is asked to stop is dropped.
  void dispatchAsyncMain(std::function<void()> work);
  void dispatchBackground(std::function<void()> work);
  void dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work);
  void waitForScheduledWork();

  /// clock_gettime_nsec_np(CLOCK_UPTIME_RAW): the clock dispatch_time counts on.
  static std::uint64_t monotonicNanoseconds();

 private:
  // One caller of dispatchSyncMain waiting for its work.
  struct SyncWaiter {
    bool started = false;
    bool finished = false;
    bool dropped = false;
  };

  std::atomic<bool> stopRequested_{false};
  // Guards the waiters and their flags.
  std::mutex syncMutex_;
  std::condition_variable syncDone_;
  std::set<std::shared_ptr<SyncWaiter>> syncWaiters_;
  // Every task given to dispatchAfter is in this group until it has run.
  dispatch_group_t scheduled_;
};

}  // namespace tavu::platform::macos
