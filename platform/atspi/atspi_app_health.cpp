#include "platform/atspi/atspi_app_health.h"

#include <algorithm>

#include "platform/atspi/atspi_handles.h"

namespace tavu::platform::atspi {

namespace {
// libatspi's call timeout is 300 ms and a call that times out returns after
// 300-600 ms; replies come in well under a millisecond to a few ms. A call
// that took this long timed out, even when libatspi hands back a value (its
// getters return stale or default values then, without an error).
constexpr std::chrono::milliseconds kTimedOutAfter{290};

AtspiApplication* applicationOf(AtspiAccessible* accessible) {
  return accessible == nullptr ? nullptr : ATSPI_OBJECT(accessible)->app;
}
}  // namespace

struct AppHealth::Entry {
  AppHealth* owner = nullptr;
  GObjectPtr<AtspiApplication> app;
  DBusPendingCall* ping = nullptr;
};

AppHealth::AppHealth() = default;

AppHealth::~AppHealth() {
  for (auto& entry : entries_) {
    if (entry->ping == nullptr) continue;
    dbus_pending_call_cancel(entry->ping);
    dbus_pending_call_unref(entry->ping);
  }
}

bool AppHealth::responsive(AtspiAccessible* accessible) const {
  AtspiApplication* app = applicationOf(accessible);
  return std::none_of(entries_.begin(), entries_.end(),
                      [app](const auto& entry) { return entry->app.get() == app; });
}

bool AppHealth::ranIntoTimeout(Clock::time_point started) { return Clock::now() - started >= kTimedOutAfter; }

AXError AppHealth::classifyFailure(AtspiAccessible* accessible, Clock::time_point started) {
  AtspiApplication* app = applicationOf(accessible);
  // libatspi drops its connection to an application that went away.
  if (app == nullptr || app->bus == nullptr) return AXError::kInvalidUIElement;
  if (ranIntoTimeout(started)) {
    markUnresponsive(app);
    return AXError::kCannotComplete;
  }
  return AXError::kFailure;
}

void AppHealth::markUnresponsive(AtspiApplication* app) {
  auto entry = std::make_unique<Entry>();
  entry->owner = this;
  entry->app.reset(static_cast<AtspiApplication*>(g_object_ref(app)));
  // Peer.Ping is answered by libdbus inside the application as soon as its
  // main loop runs again; the reply arrives on our main loop.
  DBusMessage* ping = dbus_message_new_method_call(app->bus_name, "/", DBUS_INTERFACE_PEER, "Ping");
  if (ping == nullptr) return;
  bool sent = dbus_connection_send_with_reply(app->bus, ping, &entry->ping, DBUS_TIMEOUT_INFINITE);
  dbus_message_unref(ping);
  // Without a ping nothing would clear the mark: leave the application usable.
  if (!sent || entry->ping == nullptr) return;
  dbus_pending_call_set_notify(entry->ping, &AppHealth::onPong, entry.get(), nullptr);
  entries_.push_back(std::move(entry));
  ++marks_;
}

void AppHealth::onPong(DBusPendingCall* pending, void* data) {
  auto* answered = static_cast<Entry*>(data);
  auto& entries = answered->owner->entries_;
  dbus_pending_call_unref(pending);
  answered->ping = nullptr;
  std::erase_if(entries, [answered](const auto& entry) { return entry.get() == answered; });
}

}  // namespace tavu::platform::atspi
