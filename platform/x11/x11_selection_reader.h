// The requestor side of a selection: converting another owner's selection
// into a property of our window and reading it back, INCR included. Runs on
// the serving thread, which keeps answering requests while it waits.
#pragma once

#include <functional>

#include "platform/platform.h"
#include "platform/x11/x11_selection_connection.h"

namespace tavu::platform::x11 {

/// The outcome of one conversion.
struct ConvertResult {
  enum class Status { kData, kRefused, kTimedOut };
  Status status = Status::kRefused;
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  Bytes data;
};

/// Picks the event a wait is for.
using EventMatch = std::function<bool(const xcb_generic_event_t&)>;
/// Waits until `deadline` for an event that matches, handling every other
/// event as usual meanwhile; nothing on timeout or a broken connection.
using EventWait = std::function<EventPtr(const EventMatch& match, Clock::time_point deadline)>;

/// How long an owner may take to answer a conversion or to send the next INCR chunk.
inline constexpr auto kConvertTimeout = std::chrono::seconds(1);

class SelectionReader {
 public:
  SelectionReader(SelectionConnection& connection, EventWait wait);

  /// Converts `selection` to `target`. A silent owner costs kConvertTimeout.
  ConvertResult convert(xcb_atom_t selection, xcb_atom_t target);
  /// The next property of our window for a conversion; a few rotate so that a
  /// late answer to a timed-out conversion cannot land in the next one.
  xcb_atom_t nextProperty();
  /// Waits for the SelectionNotify that answers a conversion of ours.
  EventPtr waitForNotify(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                         Clock::time_point deadline);

 private:
  ConvertResult receive(xcb_atom_t selection, xcb_atom_t target);
  bool readProperty(xcb_atom_t property, ConvertResult& into);
  bool receiveIncr(xcb_atom_t property, ConvertResult& into);

  SelectionConnection& connection_;
  EventWait wait_;
  xcb_atom_t incr_;
  std::vector<xcb_atom_t> properties_;
  std::size_t nextProperty_ = 0;
};

}  // namespace tavu::platform::x11
