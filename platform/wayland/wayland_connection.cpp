#include "platform/wayland/wayland_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace tavu::platform::wayland {
namespace {

// The seat interface version whose keymap and name events we read.
constexpr std::uint32_t kSeatVersion = 5;

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* globals = static_cast<std::map<std::string, GlobalOffer>*>(data);
  // The first offer of an interface wins (the first seat among several).
  globals->emplace(interface, GlobalOffer{name, version});
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

void onSeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<WaylandConnection*>(data)->setSeatCapabilities(capabilities);
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {onSeatCapabilities, onSeatName};

// Tests see how the helper copes with a compositor that lacks a protocol
// (KWin and mutter offer no virtual keyboard) by hiding globals, named with
// commas in TAVU_TEST_WAYLAND_HIDDEN_GLOBALS.
void hideGlobalsForTests(std::map<std::string, GlobalOffer>& globals) {
  const char* hidden = std::getenv("TAVU_TEST_WAYLAND_HIDDEN_GLOBALS");
  if (hidden == nullptr) return;
  std::string_view rest(hidden);
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    globals.erase(std::string(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
}

// The shared state of one run() call, kept alive by whichever side ends last.
struct Completion {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;

  void finish() {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    cv.notify_all();
  }
  bool wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return done; });
  }
};

void onSyncDone(void* data, wl_callback* callback, std::uint32_t) {
  static_cast<WaylandConnection*>(data)->syncDone(callback);
  wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener = {onSyncDone};

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(const std::string& socket) {
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection());
  connection->display_ = wl_display_connect(socket.empty() ? nullptr : socket.c_str());
  if (connection->display_ == nullptr) return nullptr;
  connection->registry_ = wl_display_get_registry(connection->display_);
  wl_registry_add_listener(connection->registry_, &kRegistryListener, &connection->globals_);
  if (wl_display_roundtrip(connection->display_) < 0) return nullptr;
  hideGlobalsForTests(connection->globals_);
  auto seat = connection->globals_.find("wl_seat");
  if (seat != connection->globals_.end()) {
    connection->seat_ =
        static_cast<wl_seat*>(wl_registry_bind(connection->registry_, seat->second.name, &wl_seat_interface,
                                               std::min(seat->second.version, kSeatVersion)));
    wl_seat_add_listener(connection->seat_, &kSeatListener, connection.get());
    if (wl_display_roundtrip(connection->display_) < 0) return nullptr;
  }
  connection->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (connection->wakeFd_ < 0) return nullptr;
  connection->thread_ = std::thread([raw = connection.get()] { raw->loop(); });
  return connection;
}

WaylandConnection::~WaylandConnection() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake();
    thread_.join();
  }
  tasks_.clear();
  timed_.clear();
  for (auto& [callback, completion] : pendingSyncs_) wl_callback_destroy(callback);
  pendingSyncs_.clear();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (display_ != nullptr) {
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }
}

void* WaylandConnection::bind(const std::string& interface, const void* waylandInterface,
                              std::uint32_t maxVersion) {
  auto offer = globals_.find(interface);
  if (offer == globals_.end()) return nullptr;
  return wl_registry_bind(registry_, offer->second.name, static_cast<const wl_interface*>(waylandInterface),
                          std::min(offer->second.version, maxVersion));
}

bool WaylandConnection::run(std::function<void()> task, std::chrono::milliseconds limit) {
  // A lost connection still runs tasks, so that proxies are destroyed in
  // order; their requests go nowhere.
  if (onThread()) {
    task();
    return !lost_;
  }
  auto completion = std::make_shared<Completion>();
  post([task = std::move(task), completion] {
    task();
    completion->finish();
  });
  return completion->wait(limit) && !lost_;
}

void WaylandConnection::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake();
}

void WaylandConnection::postAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    timed_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  wake();
}

bool WaylandConnection::roundtrip(std::chrono::milliseconds limit) {
  if (lost_) return false;
  auto completion = std::make_shared<Completion>();
  bool sent = run(
      [this, completion] {
        wl_callback* callback = wl_display_sync(display_);
        wl_callback_add_listener(callback, &kSyncListener, this);
        pendingSyncs_.emplace(callback, completion);
      },
      limit);
  return sent && completion->wait(limit) && !lost_;
}

void WaylandConnection::syncDone(wl_callback* callback) {
  auto it = pendingSyncs_.find(callback);
  if (it == pendingSyncs_.end()) return;
  std::static_pointer_cast<Completion>(it->second)->finish();
  pendingSyncs_.erase(it);
}

// Under its own lock, held while the callback runs: once setOnLost(nullptr)
// returns, no call of the old callback is under way.
void WaylandConnection::setOnLost(std::function<void()> onLost) {
  std::lock_guard lock(onLostMutex_);
  onLost_ = std::move(onLost);
}

void WaylandConnection::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void WaylandConnection::markLost() {
  if (lost_.exchange(true)) return;
  std::lock_guard lock(onLostMutex_);
  if (onLost_) onLost_();
}

void WaylandConnection::runDueTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      auto now = std::chrono::steady_clock::now();
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      } else if (!timed_.empty() && timed_.begin()->first <= now) {
        task = std::move(timed_.begin()->second);
        timed_.erase(timed_.begin());
      } else {
        return;
      }
    }
    task();
  }
}

int WaylandConnection::pollTimeoutMs() {
  std::lock_guard lock(mutex_);
  if (!tasks_.empty()) return 0;
  if (timed_.empty()) return -1;
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(timed_.begin()->first - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

void WaylandConnection::loop() {
  const int fd = wl_display_get_fd(display_);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (quit_) return;
    }
    runDueTasks();
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (lost_) {
      fds[0].fd = -1;
      ::poll(fds, 2, pollTimeoutMs());
    } else {
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) break;
      }
      if (wl_display_get_error(display_) != 0) {
        markLost();
        continue;
      }
      // A full socket buffer: wait until it drains as well as for events.
      if (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
          wl_display_cancel_read(display_);
          markLost();
          continue;
        }
        fds[0].events |= POLLOUT;
      }
      ::poll(fds, 2, pollTimeoutMs());
      if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
        if (wl_display_read_events(display_) < 0) markLost();
      } else {
        wl_display_cancel_read(display_);
      }
      if (!lost_ && wl_display_dispatch_pending(display_) < 0) markLost();
    }
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t got = ::read(wakeFd_, &count, sizeof count);
    }
  }
}

}  // namespace tavu::platform::wayland
