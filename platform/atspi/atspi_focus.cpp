#include "platform/atspi/atspi_focus.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atspi/atspi_queries.h"

namespace tavu::platform::atspi {

namespace {

constexpr std::array<const char*, 3> kEventTypes{"object:state-changed:focused", "window:activate",
                                                 "window:deactivate"};

// Dispatches at most this many pending sources before answering, so a flood
// of events cannot hold a request.
constexpr int kMaxPumpedDispatches = 64;

// A walk of an application without the Collection interface visits at most
// this many elements.
constexpr int kMaxWalkedElements = 2000;

bool sameApplication(AtspiAccessible* a, AtspiAccessible* b) {
  return ATSPI_OBJECT(a)->app != nullptr && ATSPI_OBJECT(a)->app == ATSPI_OBJECT(b)->app;
}

struct EventDeleter {
  void operator()(AtspiEvent* event) const { g_boxed_free(ATSPI_TYPE_EVENT, event); }
};

GObjectPtr<AtspiMatchRule> focusedStateRule() {
  StateSetPtr states(atspi_state_set_new(nullptr));
  atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
  return GObjectPtr<AtspiMatchRule>(atspi_match_rule_new(
      states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
      ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
}

}  // namespace

FocusTracker::FocusTracker(AppHealth& health)
    : health_(health), listener_(atspi_event_listener_new(&FocusTracker::onEvent, this, nullptr)) {
  for (const char* type : kEventTypes) {
    GError* error = nullptr;
    atspi_event_listener_register(listener_.get(), type, &error);
    if (error != nullptr) g_error_free(error);
  }
}

FocusTracker::~FocusTracker() {
  for (const char* type : kEventTypes) {
    GError* error = nullptr;
    atspi_event_listener_deregister(listener_.get(), type, &error);
    if (error != nullptr) g_error_free(error);
  }
}

void FocusTracker::onEvent(AtspiEvent* event, void* data) {
  std::unique_ptr<AtspiEvent, EventDeleter> owned(event);
  if (event != nullptr && event->type != nullptr && event->source != nullptr) {
    static_cast<FocusTracker*>(data)->handleEvent(*event);
  }
}

void FocusTracker::handleEvent(const AtspiEvent& event) {
  ++counters_.events;
  std::string_view type(event.type);
  if (type.starts_with("object:state-changed:focused")) {
    if (event.detail1 != 0) {
      focused_ = AccessibleRef::share(event.source);
    } else if (focused_.get() == event.source) {
      focused_.reset();
    }
  } else if (type.starts_with("window:activate")) {
    window_ = AccessibleRef::share(event.source);
  } else if (type.starts_with("window:deactivate") && window_.get() == event.source) {
    window_.reset();
  }
}

// Lets events already delivered to our connections reach the listener first.
void FocusTracker::pumpPendingEvents() {
  for (int i = 0; i < kMaxPumpedDispatches && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

Fetched<AccessibleRef> FocusTracker::focusedElement(Clock::time_point deadline) {
  pumpPendingEvents();
  AccessibleRef window = activeWindow(deadline);
  if (!window) return {AXError::kNoValue, {}};
  if (candidateHoldsFocus(window.get())) {
    ++counters_.fromListener;
    return {AXError::kSuccess, AccessibleRef::share(focused_.get())};
  }
  AccessibleRef found = searchFocused(window.get(), deadline);
  if (!found) return {AXError::kNoValue, {}};
  ++counters_.fromSearch;
  focused_ = AccessibleRef::share(found.get());
  return {AXError::kSuccess, std::move(found)};
}

// The event-fed candidate, when the application confirms it: still FOCUSED,
// and in the application of the active window.
bool FocusTracker::candidateHoldsFocus(AtspiAccessible* window) {
  // Our own reference: listeners may replace focused_ during the call.
  AccessibleRef candidate = AccessibleRef::share(focused_.get());
  if (!candidate || !sameApplication(candidate.get(), window)) return false;
  auto states = fetchStates(health_, candidate.get());
  return states.ok() && hasState(states.value, ATSPI_STATE_FOCUSED);
}

AccessibleRef FocusTracker::activeWindow(Clock::time_point deadline) {
  AccessibleRef window = AccessibleRef::share(window_.get());
  if (window && isActiveWindow(window.get())) return window;
  window_ = scanForActiveWindow(deadline);
  return AccessibleRef::share(window_.get());
}

bool FocusTracker::isActiveWindow(AtspiAccessible* window) {
  auto states = fetchStates(health_, window);
  return states.ok() && hasState(states.value, ATSPI_STATE_ACTIVE);
}

// Every top-level window of every application, skipping applications that
// stopped answering. Needed at start and whenever the remembered window is
// no longer active (its replacement's event may still be on its way).
AccessibleRef FocusTracker::scanForActiveWindow(Clock::time_point deadline) {
  ++counters_.windowScans;
  AccessibleRef desktop = AccessibleRef::adopt(atspi_get_desktop(0));
  auto apps = fetchChildCount(health_, desktop.get());
  for (int a = 0; apps.ok() && a < apps.value && Clock::now() < deadline; ++a) {
    auto app = fetchChild(health_, desktop.get(), a);
    if (!app.ok() || !health_.responsive(app.value.get())) continue;
    auto windows = fetchChildCount(health_, app.value.get());
    for (int w = 0; windows.ok() && w < windows.value && Clock::now() < deadline; ++w) {
      auto window = fetchChild(health_, app.value.get(), w);
      if (window.ok() && isActiveWindow(window.value.get())) return std::move(window.value);
    }
  }
  return {};
}

AccessibleRef FocusTracker::searchFocused(AtspiAccessible* window, Clock::time_point deadline) {
  auto collection = fetchCollectionInterface(health_, window);
  if (collection.error == AXError::kAttributeUnsupported) return walkForFocused(window, deadline);
  if (!collection.ok()) return {};
  auto rule = focusedStateRule();
  auto matches = fetch<std::vector<AccessibleRef>>(
      health_, window, [&](GError** error) -> std::optional<std::vector<AccessibleRef>> {
        GArray* found = atspi_collection_get_matches(collection.value.get(), rule.get(),
                                                     ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, error);
        if (found == nullptr) return std::nullopt;
        return adoptAccessibleArray(found);
      });
  if (!matches.ok() || matches.value.empty()) return {};
  return std::move(matches.value.front());
}

// Depth first, without pruning: containers such as GtkViewport lack SHOWING
// while their children are on screen.
AccessibleRef FocusTracker::walkForFocused(AtspiAccessible* window, Clock::time_point deadline) {
  std::vector<AccessibleRef> pending;
  pending.push_back(AccessibleRef::share(window));
  for (int visited = 0; !pending.empty() && visited < kMaxWalkedElements && Clock::now() < deadline;
       ++visited) {
    AccessibleRef element = std::move(pending.back());
    pending.pop_back();
    auto states = fetchStates(health_, element.get());
    if (!states.ok()) continue;
    if (hasState(states.value, ATSPI_STATE_FOCUSED)) return element;
    auto children = fetchChildCount(health_, element.get());
    for (int i = children.ok() ? children.value - 1 : -1; i >= 0; --i) {
      auto child = fetchChild(health_, element.get(), i);
      if (child.ok()) pending.push_back(std::move(child.value));
    }
  }
  return {};
}

}  // namespace tavu::platform::atspi
