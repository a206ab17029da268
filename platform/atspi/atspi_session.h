// The one thread on which libatspi runs.
//
// libatspi keeps process-wide state, is not thread-safe and attaches its D-Bus
// connections to g_main_context_default(). So one thread initialises it, runs
// the default main context and executes every call; other threads hand it
// tasks and wait with a bound. Once initialised, libatspi stays initialised
// for the life of the process: it cannot be initialised again after
// atspi_exit() (objects of applications seen before come back defunct).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/atspi/atspi_handles.h"

namespace tavu::platform::atspi {

class AtspiContext;

class AtspiSession {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void(AtspiContext&)>;

  /// The session of this process, shared with its other holders, or started
  /// now. Nothing when the accessibility bus cannot be reached within `bound`.
  static std::shared_ptr<AtspiSession> acquire(std::chrono::milliseconds bound);

  /// Stops the thread once the last holder is gone; waits for it briefly and
  /// leaves it to finish on its own when libatspi is still blocked.
  ~AtspiSession();
  AtspiSession(const AtspiSession&) = delete;
  AtspiSession& operator=(const AtspiSession&) = delete;

  /// Queues work for the session thread, run in order; false once it ended.
  bool post(Task task);

  /// Runs `work` on the session thread and returns its result, or nothing
  /// when it did not finish by `deadline`. Work the caller gave up on before
  /// it started is skipped; a result nobody waits for any more is destroyed on
  /// the session thread, so handles inside it are released there.
  template <typename R>
  std::optional<R> callWithin(std::function<R(AtspiContext&)> work, Clock::time_point deadline);

  bool onSessionThread() const;

  /// Drops a reference on the session thread (at once when called there).
  void releaseLater(AccessibleRef accessible);

  struct State;

 private:
  AtspiSession(std::shared_ptr<State> state, std::thread thread);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

namespace detail {

/// One call handed to the session thread, shared by the caller and the task.
template <typename R>
class PendingCall {
 public:
  /// Called by the task: false when the caller has already given up.
  bool begin() {
    std::lock_guard lock(mutex_);
    return !abandoned_;
  }
  /// Hands the result to the caller, or drops it (on this thread) when none waits.
  void finish(R result) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return;
    result_.emplace(std::move(result));
    finished_.notify_all();
  }
  std::optional<R> waitUntil(AtspiSession::Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    finished_.wait_until(lock, deadline, [this] { return result_.has_value(); });
    if (!result_) abandoned_ = true;
    return std::exchange(result_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool abandoned_ = false;
  std::optional<R> result_;
};

}  // namespace detail

template <typename R>
std::optional<R> AtspiSession::callWithin(std::function<R(AtspiContext&)> work, Clock::time_point deadline) {
  auto call = std::make_shared<detail::PendingCall<R>>();
  bool queued = post([call, work = std::move(work)](AtspiContext& context) {
    if (call->begin()) call->finish(work(context));
  });
  if (!queued) return std::nullopt;
  return call->waitUntil(deadline);
}

}  // namespace tavu::platform::atspi
