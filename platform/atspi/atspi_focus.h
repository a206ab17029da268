// Where keyboard focus is on the desktop.
//
// Focus events keep a candidate current (object:state-changed:focused, and
// window:activate/deactivate for the active window), but events arrive 1-15 ms
// after the change and not in order across applications. So every answer is
// checked against the applications themselves: the active window must still
// be ACTIVE and the candidate must be FOCUSED and in that window's
// application. When the check fails, the active window is searched for its
// FOCUSED descendant (one Collection query, or a bounded walk).
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>

#include "platform/atspi/atspi_app_health.h"
#include "platform/atspi/atspi_handles.h"

namespace tavu::platform::atspi {

class FocusTracker {
 public:
  using Clock = std::chrono::steady_clock;

  /// How answers were found, for tests and measurements.
  struct Counters {
    std::int64_t events = 0;        // focus and window events received
    std::int64_t fromListener = 0;  // answered by the event-fed candidate
    std::int64_t fromSearch = 0;    // answered by searching the active window
    std::int64_t windowScans = 0;   // scans of all applications for the active window
  };

  /// Registers the event listeners; on the session thread.
  explicit FocusTracker(AppHealth& health);
  ~FocusTracker();
  FocusTracker(const FocusTracker&) = delete;
  FocusTracker& operator=(const FocusTracker&) = delete;

  /// The accessible with keyboard focus now, or kNoValue when no accessible
  /// application has it. Searches stop at `deadline`.
  Fetched<AccessibleRef> focusedElement(Clock::time_point deadline);

  const Counters& counters() const { return counters_; }

 private:
  static void onEvent(AtspiEvent* event, void* data);
  void handleEvent(const AtspiEvent& event);
  void pumpPendingEvents();
  AccessibleRef activeWindow(Clock::time_point deadline);
  AccessibleRef scanForActiveWindow(Clock::time_point deadline);
  bool isActiveWindow(AtspiAccessible* window);
  bool candidateHoldsFocus(AtspiAccessible* window);
  AccessibleRef searchFocused(AtspiAccessible* window, Clock::time_point deadline);
  AccessibleRef walkForFocused(AtspiAccessible* window, Clock::time_point deadline);

  AppHealth& health_;
  GObjectPtr<AtspiEventListener> listener_;
  AccessibleRef focused_;  // last element reported focused
  AccessibleRef window_;   // last window reported active
  Counters counters_;
};

}  // namespace tavu::platform::atspi
