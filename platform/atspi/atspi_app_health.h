// Applications that stopped answering (stopped, hung, busy for long).
//
// A call to such an application costs the whole call timeout, and a request
// makes several. After one call runs into the timeout, further calls to that
// application fail at once, until it answers a D-Bus ping sent on its own
// connection (which happens as soon as it runs again).
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform::atspi {

class AppHealth {
 public:
  using Clock = std::chrono::steady_clock;

  AppHealth();
  /// Cancels the outstanding pings.
  ~AppHealth();
  AppHealth(const AppHealth&) = delete;
  AppHealth& operator=(const AppHealth&) = delete;

  /// Whether calls to the application of `accessible` may be made now.
  bool responsive(AtspiAccessible* accessible) const;

  /// The error for a call begun at `started` that failed: kInvalidUIElement
  /// when the application is gone, kCannotComplete (and the application marked
  /// unresponsive) when the call ran into the timeout, else kFailure.
  AXError classifyFailure(AtspiAccessible* accessible, Clock::time_point started);

  /// Whether a call begun at `started` took long enough to count as timed out.
  static bool ranIntoTimeout(Clock::time_point started);

  /// Applications marked unresponsive so far.
  std::int64_t marks() const { return marks_; }

 private:
  struct Entry;
  void markUnresponsive(AtspiApplication* app);
  static void onPong(DBusPendingCall* pending, void* data);

  std::vector<std::unique_ptr<Entry>> entries_;
  std::int64_t marks_ = 0;
};

/// The outcome of one libatspi call: an error code, or kSuccess and a value.
template <typename T>
struct Fetched {
  AXError error = AXError::kSuccess;
  T value{};
  bool ok() const { return error == AXError::kSuccess; }
};

/// Makes one libatspi call against `accessible`'s application. `call` gets a
/// GError** and returns std::optional<T> (nothing when the call failed). A
/// call that reported an error or ran into the timeout fails, whatever it
/// returned (libatspi getters return stale or default values on a timeout).
template <typename T, typename Call>
Fetched<T> fetch(AppHealth& health, AtspiAccessible* accessible, Call&& call) {
  if (accessible == nullptr) return {AXError::kInvalidUIElement, T{}};
  if (!health.responsive(accessible)) return {AXError::kCannotComplete, T{}};
  GError* rawError = nullptr;
  auto started = AppHealth::Clock::now();
  std::optional<T> value = call(&rawError);
  std::unique_ptr<GError, void (*)(GError*)> error(rawError, [](GError* e) {
    if (e != nullptr) g_error_free(e);
  });
  if (value && !error && !AppHealth::ranIntoTimeout(started)) return {AXError::kSuccess, std::move(*value)};
  return {health.classifyFailure(accessible, started), T{}};
}

}  // namespace tavu::platform::atspi
