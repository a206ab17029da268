// The main queue and the background queues shared by the real backends.
//
// runMainLoop() sleeps in poll() until there is work: tasks handed over by
// other threads (they wake it through a pipe) or a watched file descriptor
// that became readable. Nothing spins, so an idle helper uses no CPU.
// Background work runs on threads of its own; deadline work runs on one timer
// thread in deadline order.
#pragma once

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavu::platform::common {

class DispatchQueues {
 public:
  DispatchQueues();
  ~DispatchQueues();
  DispatchQueues(const DispatchQueues&) = delete;
  DispatchQueues& operator=(const DispatchQueues&) = delete;

  void runMainLoop();
  /// Makes runMainLoop() return once the task now running (if any) finishes;
  /// tasks still queued are dropped. From any thread.
  void stopMainLoop();
  /// Runs work on the main loop and waits. If the loop has stopped, or stops
  /// before the work's turn, the work is not run and the call returns. Never
  /// from the main thread itself.
  void dispatchSyncMain(std::function<void()> work);
  /// Queues work for the main loop without waiting (tap events).
  void dispatchAsyncMain(std::function<void()> work);
  /// Calls onReadable on the main loop whenever fd is readable or hung up
  /// (a signal pipe, a display connection), until unwatchFileDescriptor(fd).
  /// The callback must consume the input or unwatch, or it is called again at
  /// once. An fd that is closed while watched is dropped. From any thread;
  /// after an unwatch from another thread a callback already under way may
  /// still finish.
  void watchFileDescriptor(int fd, std::function<void()> onReadable);
  void unwatchFileDescriptor(int fd);
  void dispatchBackground(std::function<void()> work);
  void dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work);
  void waitForScheduledWork();

  /// CLOCK_MONOTONIC in nanoseconds, the clock deadlines are measured on.
  static std::uint64_t monotonicNanoseconds();

 private:
  struct Watch {
    int fd;
    std::shared_ptr<std::function<void()>> onReadable;
  };

  // What the main loop polls: the wake-up pipe first, then the watches as of
  // `version`.
  struct PollSet {
    std::vector<Watch> watches;
    std::vector<pollfd> fds;
    std::uint64_t version = ~std::uint64_t{0};
  };

  /// Queues a task; false (and the task dropped) once the loop has stopped.
  bool enqueueMain(std::function<void()> work);
  /// Called with mainMutex_ held: whether this thread is to write the
  /// wake-up byte (none is pending yet), counted as in flight if so.
  bool claimWakeLocked();
  /// Writes the claimed wake-up byte, after mainMutex_ is released: the main
  /// thread it wakes must not find the lock still held.
  void sendWake();
  /// Sleeps until a wake-up or a watched fd; runs the ready watches.
  void waitForWork(PollSet& set);
  void timerLoop();

  // The pipe that wakes the main loop: the loop polls wakeRead_; a thread
  // that queues work writes one byte to wakeWrite_ unless one is pending.
  int wakeRead_ = -1;
  int wakeWrite_ = -1;

  // Main queue: tasks, whether a wake-up byte is in the pipe, whether the loop
  // was asked to stop, and the watched fds (with a version, so the loop
  // rebuilds its poll set only when they change).
  std::mutex mainMutex_;
  std::vector<std::function<void()>> mainTasks_;
  std::atomic<bool> wakePending_{false};         // cleared by the loop without the lock
  std::atomic<std::uint32_t> wakesInFlight_{0};  // claimed, not yet written
  std::atomic<bool> mainStopped_{false};
  std::vector<Watch> watches_;
  std::atomic<std::uint64_t> watchesVersion_{0};

  // Timer queue: tasks by deadline (FIFO among equal deadlines), the running
  // count, and the thread serving them (started on first use).
  std::mutex timerMutex_;
  std::condition_variable timerCv_;
  std::multimap<std::uint64_t, std::function<void()>> timers_;
  int timersRunning_ = 0;
  bool timerQuit_ = false;
  std::thread timerThread_;
};

}  // namespace tavu::platform::common
