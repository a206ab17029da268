// Handing our CLIPBOARD contents to a clipboard manager before the process
// ends (freedesktop ClipboardManager): convert CLIPBOARD_MANAGER to
// SAVE_TARGETS with our targets in the property, and keep serving while the
// manager copies them.
#include "platform/x11/x11_selection_engine.h"

namespace tavu::platform::x11 {
namespace {

// The longest the process's exit waits for a manager.
constexpr auto kHandOverLimit = std::chrono::milliseconds(2500);
// After the manager's answer, requests may still come (KDE answers first and
// copies afterwards); this much quiet means it is done.
constexpr auto kQuietAfterAnswer = std::chrono::milliseconds(300);
constexpr auto kPollStep = std::chrono::milliseconds(50);

}  // namespace

bool SelectionEngine::handOverToClipboardManager() {
  bool confirmed = false;
  run([&] {
    applyPendingServe();
    confirmed = handOver();
  });
  return confirmed;
}

bool SelectionEngine::handOver() {
  xcb_connection_t* c = connection_->xcb();
  xcb_window_t window = connection_->window();
  if (connection_->selectionName() != "CLIPBOARD" || !owner_->owningData()) return false;
  if (connection_->ownerOf(connection_->selection()) != window) return false;
  auto atoms = connection_->atoms({"CLIPBOARD_MANAGER", "SAVE_TARGETS", "TAVU_SAVE_TARGETS"});
  xcb_atom_t manager = atoms[0], saveTargets = atoms[1], property = atoms[2];
  if (manager == XCB_NONE || connection_->ownerOf(manager) == XCB_NONE) return false;  // nobody to wait for

  std::vector<xcb_atom_t> targets = owner_->dataTargets();
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(targets.size()), targets.data());
  xcb_convert_selection(c, window, manager, saveTargets, property, XCB_CURRENT_TIME);

  const Clock::time_point limit = Clock::now() + kHandOverLimit;
  std::optional<Clock::time_point> answeredAt;
  bool confirmed = false;
  while (Clock::now() < limit && !connection_->broken()) {
    Clock::time_point step = std::min(limit, Clock::now() + kPollStep);
    if (!answeredAt) {
      if (EventPtr event = reader_->waitForNotify(manager, saveTargets, property, step)) {
        answeredAt = Clock::now();
        confirmed = reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property != XCB_NONE;
      }
      continue;
    }
    // Done once the manager has taken the selection, or has gone quiet.
    if (!owner_->owning()) break;
    Clock::time_point quietSince = std::max(*answeredAt, owner_->lastActivity());
    if (!owner_->transfersActive() && Clock::now() - quietSince >= kQuietAfterAnswer) break;
    waitFor([](const xcb_generic_event_t&) { return false; }, step);
  }
  // A manager that answered None but then took the selection kept it too.
  return confirmed || (answeredAt && !owner_->owning());
}

}  // namespace tavu::platform::x11
