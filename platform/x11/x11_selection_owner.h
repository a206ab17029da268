// The owner side of one selection: the content we serve and the answers to
// SelectionRequest (TARGETS, TIMESTAMP, MULTIPLE, each stored target, INCR
// for data larger than one request). Runs on the serving thread only.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/x11_selection_connection.h"
#include "platform/x11/x11_selection_types.h"

namespace tavu::platform::x11 {

class SelectionOwner {
 public:
  explicit SelectionOwner(SelectionConnection& connection);

  /// Puts the targets to serve in place (before ownership is taken, so an
  /// eager clipboard manager finds them at once).
  void setContent(const std::vector<ServedTarget>& targets);
  /// Marks the selection ours since the SetSelectionOwner at `time`, whose
  /// request had sequence number `sequence`.
  void markOwned(xcb_timestamp_t time, std::uint32_t sequence);
  /// Drops the content: we no longer own the selection.
  void disown();
  /// Whether we own the selection, as far as the events seen so far tell.
  bool owning() const { return owning_; }
  /// The server time at which we took the selection last.
  xcb_timestamp_t ownedSince() const { return ownedSince_; }
  /// Whether we own it with at least one target of data.
  bool owningData() const { return owning_ && !content_.empty(); }
  /// The data targets we serve, for a clipboard manager's SAVE_TARGETS.
  std::vector<xcb_atom_t> dataTargets();

  void handleRequest(const xcb_selection_request_event_t& request);
  void handleSelectionClear(const xcb_selection_clear_event_t& clear, std::uint32_t fullSequence);
  /// Feeds a property deletion to the INCR transfer waiting for it.
  void handlePropertyNotify(const xcb_property_notify_event_t& notify);
  /// An X error: a vanished requestor ends its transfers.
  void handleError(const xcb_generic_error_t& error);

  /// Drops transfers idle past their timeout.
  void expireTransfers(Clock::time_point now);
  /// When the next transfer times out, if any runs.
  std::optional<Clock::time_point> nextExpiry() const;
  bool transfersActive() const { return !transfers_.empty(); }
  /// When a requestor last asked for or took data.
  Clock::time_point lastActivity() const { return lastActivity_; }

 private:
  struct Target {
    xcb_atom_t target = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 8;
    SharedBytes data;  // as written
    TargetEncoding encoding = TargetEncoding::kAsHeld;
    // For another encoding, once a requestor asked: whether it can be
    // served, and the bytes it is served as.
    std::optional<bool> servable;
    std::optional<SharedBytes> encoded;
  };
  // One INCR transfer, keyed by (requestor window, property).
  struct Transfer {
    SharedBytes data;
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 8;
    std::size_t offset = 0;
    Clock::time_point deadline;
  };
  using TransferKey = std::pair<xcb_window_t, xcb_atom_t>;
  using TransferMap = std::map<TransferKey, Transfer>;

  bool answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
  /// Whether a target can be served (an encoding may not fit the data).
  static bool servable(Target& target);
  /// The bytes a target serves, worked out on first use; null when it cannot be served.
  static const SharedBytes* servedBytes(Target& target);
  bool answerMultiple(xcb_window_t requestor, xcb_atom_t property);
  void sendData(xcb_window_t requestor, xcb_atom_t property, const Target& target, const SharedBytes& data);
  /// Writes the next chunk; false once the closing empty chunk went out.
  bool sendNextChunk(const TransferKey& key, Transfer& transfer);
  /// Forgets a transfer and stops watching a requestor it was the last for.
  TransferMap::iterator endTransfer(TransferMap::iterator it);
  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property);
  std::size_t chunkBytes() const;

  SelectionConnection& connection_;
  // Atoms of the protocol targets, interned once.
  xcb_atom_t targets_, timestamp_, multiple_, incr_, atom_, integer_, atomPair_;
  std::vector<Target> content_;
  bool owning_ = false;
  xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
  // SelectionClear events older than this request are about an earlier
  // ownership and must not end the current one.
  std::uint32_t ownedSequence_ = 0;
  TransferMap transfers_;
  Clock::time_point lastActivity_{};
};

}  // namespace tavu::platform::x11
