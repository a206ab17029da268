// The main queue and the background queues shared by the real backends.
//
// runMainLoop() serves a FIFO of tasks on the calling (main) thread until
// stop(); background work runs on threads of its own; deadline work runs on
// one timer thread in deadline order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace tavu::platform::common {

class DispatchQueues {
 public:
  DispatchQueues() = default;
  ~DispatchQueues();
  DispatchQueues(const DispatchQueues&) = delete;
  DispatchQueues& operator=(const DispatchQueues&) = delete;

  void runMainLoop();
  void stopMainLoop();
  /// Runs work on the main loop and waits. If the loop has stopped, the work
  /// is not run and the call returns at once.
  void dispatchSyncMain(std::function<void()> work);
  /// Queues work for the main loop without waiting (tap events).
  void dispatchAsyncMain(std::function<void()> work);
  void dispatchBackground(std::function<void()> work);
  void dispatchAfter(std::uint64_t deadlineNanoseconds, std::function<void()> work);
  void waitForScheduledWork();

  /// CLOCK_MONOTONIC in nanoseconds, the clock deadlines are measured on.
  static std::uint64_t monotonicNanoseconds();

 private:
  void timerLoop();

  // Main queue: tasks, and whether the loop was asked to stop.
  std::mutex mainMutex_;
  std::condition_variable mainCv_;
  std::deque<std::function<void()>> mainTasks_;
  bool mainStopped_ = false;
  // Tasks queued and not yet taken, readable without the mutex, so the main
  // loop can spin briefly on it instead of paying a sleep and a wake-up per
  // request; and whether the loop is asleep on mainCv_ (a wake-up is needed).
  std::atomic<int> mainQueued_{0};
  bool mainSleeping_ = false;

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
