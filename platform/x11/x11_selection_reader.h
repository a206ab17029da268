// The requestor side of a selection: converting another owner's selection
// into a property of our window and reading it back, INCR included, one
// target at a time or many at once with MULTIPLE. Every read runs within a
// ReadBudget of time and bytes, so an owner that never stops sending (an
// endless INCR) or answers slowly costs a bounded time and memory. Runs on
// the serving thread, which keeps answering requests while it waits.
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_selection_connection.h"

namespace tavu::platform::x11 {

/// The outcome of one conversion: data, a refusal, no answer in time, or
/// more data than the budget allows.
struct ConvertResult {
  enum class Status { kData, kRefused, kTimedOut, kTooLarge };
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

/// What the reads that share it may take together: time from `start`
/// (`time`, plus `perMebibyte` for every MiB received, so that a large image
/// flowing steadily has the time its size needs) and bytes.
struct ReadBudget {
  Clock::time_point start = Clock::now();
  std::chrono::milliseconds time{1000};
  std::chrono::milliseconds perMebibyte{100};
  std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
  std::size_t received = 0;  // bytes kept so far

  Clock::time_point deadline() const {
    return start + time + perMebibyte * static_cast<std::int64_t>(received >> 20);
  }
  /// When the next answer must have come: within kConvertTimeout, and the deadline.
  Clock::time_point nextWait() const { return std::min(Clock::now() + kConvertTimeout, deadline()); }
};

/// The outcome of one MULTIPLE conversion: the owner refused it (ask one
/// target at a time instead), did not answer in time, or answered, with one
/// result per target asked for.
struct MultipleResult {
  enum class Status { kRefused, kTimedOut, kDone };
  Status status = Status::kRefused;
  std::vector<ConvertResult> results;
};

class SelectionReader {
 public:
  SelectionReader(SelectionConnection& connection, EventWait wait);

  /// Converts `selection` to `target`. A silent owner costs kConvertTimeout
  /// at most; the data counts against `budget`.
  ConvertResult convert(xcb_atom_t selection, xcb_atom_t target, ReadBudget& budget);
  /// Converts `selection` to every target in one MULTIPLE request.
  MultipleResult convertMultiple(xcb_atom_t selection, const std::vector<xcb_atom_t>& targets,
                                 ReadBudget& budget);
  /// The next property of our window for a conversion; a few rotate so that a
  /// late answer to a timed-out conversion cannot land in the next one.
  xcb_atom_t nextProperty();
  /// Waits for the SelectionNotify that answers a conversion of ours.
  EventPtr waitForNotify(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                         Clock::time_point deadline);

 private:
  enum class Read { kOk, kMissing, kTooLarge };
  ConvertResult receive(xcb_atom_t selection, xcb_atom_t target, ReadBudget& budget);
  ConvertResult take(xcb_atom_t property, ReadBudget& budget);
  Read readProperty(xcb_atom_t property, ConvertResult& into, const ReadBudget& budget);
  ConvertResult::Status receiveIncr(xcb_atom_t property, ConvertResult& into, const ReadBudget& budget);
  const std::vector<xcb_atom_t>& multipleProperties(std::size_t count);

  SelectionConnection& connection_;
  EventWait wait_;
  xcb_atom_t incr_;
  xcb_atom_t multiple_;
  xcb_atom_t atomPair_;
  xcb_atom_t multipleList_;                     // the ATOM_PAIR list of a MULTIPLE request
  std::vector<xcb_atom_t> multipleProperties_;  // one per target of a MULTIPLE request
  std::vector<xcb_atom_t> properties_;
  std::size_t nextProperty_ = 0;
};

}  // namespace tavu::platform::x11
