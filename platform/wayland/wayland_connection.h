// One connection to a Wayland compositor and the thread that owns it.
//
// Every proxy is made, used and destroyed on the connection thread, so the
// event handlers of the clipboard, the keyboard and the window list never
// race; other threads hand it tasks and wait for them with a time limit. The
// thread serves the compositor at all times (clipboard transfers from other
// programs included), whatever the helper's main thread is doing.
//
// Shutdown order: the owner destroys its proxies through run(), then the
// connection stops its thread, then disconnects.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct wl_callback;
struct wl_display;
struct wl_registry;
struct wl_seat;

namespace tavu::platform::wayland {

/// A global the compositor offers: its name and the version it offers.
struct GlobalOffer {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

class WaylandConnection {
 public:
  /// Connects to `socket` (empty: $WAYLAND_DISPLAY), learns the globals and
  /// starts the thread; nothing when no compositor answers.
  static std::unique_ptr<WaylandConnection> open(const std::string& socket);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  /// The globals offered at connection time, by interface name.
  const std::map<std::string, GlobalOffer>& globals() const { return globals_; }
  bool offers(const std::string& interface) const { return globals_.count(interface) != 0; }
  /// Binds a global at no more than `maxVersion`; on the connection thread
  /// only. Nothing when it is not offered.
  void* bind(const std::string& interface, const void* waylandInterface, std::uint32_t maxVersion);
  /// The first seat, bound when the connection opened (may be null).
  wl_seat* seat() const { return seat_; }
  /// The seat's capabilities (wl_seat_capability bits) as last announced.
  std::uint32_t seatCapabilities() const { return seatCapabilities_; }
  /// Records the seat's capabilities; connection thread only.
  void setSeatCapabilities(std::uint32_t capabilities) { seatCapabilities_ = capabilities; }
  wl_display* display() const { return display_; }

  /// Runs `task` on the connection thread and waits for it (also once the
  /// connection is lost); false when it is lost or the task did not finish in time (it may still run
  /// later, so it must hold no reference to the caller's stack). On the
  /// connection thread itself the task runs at once.
  bool run(std::function<void()> task, std::chrono::milliseconds limit = std::chrono::seconds(2));
  /// Queues `task` for the connection thread without waiting.
  void post(std::function<void()> task);
  /// Queues `task` for the connection thread to run no sooner than `delay`.
  void postAfter(std::chrono::milliseconds delay, std::function<void()> task);
  /// Waits until the compositor has handled every request sent so far and its
  /// answers have been dispatched. False when lost or out of time.
  bool roundtrip(std::chrono::milliseconds limit = std::chrono::seconds(2));
  /// Whether the compositor went away (or broke the connection).
  bool lost() const { return lost_; }
  /// Called once, from the connection thread, when the connection is lost.
  /// Once set to null, the previous callback is not running and never runs.
  void setOnLost(std::function<void()> onLost);
  bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  /// The compositor answered a roundtrip's sync; connection thread only.
  void syncDone(wl_callback* callback);

 private:
  WaylandConnection() = default;
  void loop();
  void runDueTasks();
  int pollTimeoutMs();
  void wake();
  void markLost();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::atomic<std::uint32_t> seatCapabilities_{0};
  std::map<std::string, GlobalOffer> globals_;

  // Tasks for the thread: now, and at deadlines (FIFO among equal ones).
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timed_;
  bool quit_ = false;
  // Roundtrips waiting for their sync callback; connection thread only.
  std::map<wl_callback*, std::shared_ptr<void>> pendingSyncs_;
  std::mutex onLostMutex_;  // guards onLost_, held while it runs
  std::function<void()> onLost_;
  std::atomic<bool> lost_{false};
  int wakeFd_ = -1;  // an eventfd that breaks the thread's poll
  std::thread thread_;
};

}  // namespace tavu::platform::wayland
