// The serving thread of one selection. It alone uses the selection's X
// connection: it answers SelectionRequest at all times, counts XFixes
// ownership changes, and runs the callers' operations (take or give up
// ownership, read another owner's data, hand over to a clipboard manager) one
// at a time while it keeps serving.
//
// Threads: callers queue an operation under `mutex_` and wait on `done_`
// until the thread has run it; operations are bounded (about a second per
// conversion of a silent owner), so callers wait without a timeout.
//
// Shutdown order: `stop()` sets `stopping_` and wakes the thread; the thread
// finishes the operation it runs, fails those still queued and leaves its
// loop; `stop()` joins it, then destroys the window (the server drops our
// ownership and tells clipboard managers) and disconnects. Later operations
// fail at once without touching the connection. A clear still waiting for
// its write is dropped: the window going away empties the selection anyway.
//
// X errors (a requestor window that vanished mid-transfer) arrive as events
// and end that requestor's transfers; nothing exits. When the server dies,
// xcb marks the connection broken: the thread keeps running until stop(),
// sleeping on its wakeup only, and every operation returns at once (the
// change count stays, reads give nothing, writes do nothing).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_selection_connection.h"
#include "platform/x11/x11_selection_owner.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_selection_types.h"

namespace tavu::platform::x11 {

/// What asking the selection's owner for TARGETS gave.
struct OwnerTargets {
  enum class Status { kNoOwner, kSilent, kNoTargets, kOk };
  Status status = Status::kNoOwner;
  std::vector<std::string> targets;
};

/// One target's data as another owner sent it.
struct TargetData {
  std::string type;
  std::uint8_t format = 8;
  Bytes data;
};
/// A conversion's outcome; `timedOut` means the owner stopped answering.
struct TargetReply {
  std::optional<TargetData> data;
  bool timedOut = false;
};

/// One target of another owner, saved as it came.
struct SavedTarget {
  TargetSpec spec;
  Bytes data;
};
/// Everything another owner holds, or that it could not all be read.
struct OwnerSnapshot {
  enum class Status { kNoOwner, kComplete, kIncomplete };
  Status status = Status::kNoOwner;
  std::vector<SavedTarget> targets;
};
/// Bounds on one snapshot besides its time (see ReadBudget).
struct SnapshotLimits {
  std::size_t maxBytes = std::size_t{256} << 20;
  std::size_t maxTargets = 4096;
};

class SelectionEngine {
 public:
  /// Connects and starts the thread; nothing when the display cannot be opened.
  static std::shared_ptr<SelectionEngine> start(const std::string& displayName, const std::string& selection);
  ~SelectionEngine();
  SelectionEngine(const SelectionEngine&) = delete;
  SelectionEngine& operator=(const SelectionEngine&) = delete;

  /// Stops the thread (see the shutdown order above); later calls fail at once.
  void stop();

  /// The number of ownership changes seen on the selection, after a round
  /// trip, so it includes every change made before the call.
  std::int64_t changeCount();
  /// Serves `targets` and takes ownership (again). With `deferred`, the
  /// ownership waits briefly for a following serve() so that clearing and
  /// writing make one change; any other call applies it first.
  void serve(std::vector<ServedTarget> targets, bool deferred);
  /// Whether we own the selection now (asks the server).
  bool ownsSelection();
  /// Gives up ownership if we have it; the selection is left without owner.
  void release();
  /// TARGETS of the current owner.
  OwnerTargets readTargets();
  /// One target of the current owner.
  TargetReply convert(const std::string& target);
  /// Every data target of the current owner, read within one ReadBudget
  /// (about a second; more for large data) and `limits`: all targets in one
  /// MULTIPLE request where the owner offers it, else one after another.
  /// Incomplete when the owner stops answering, a bound is passed or a
  /// target fails part way; refused targets and server resources are left
  /// out of a complete one.
  OwnerSnapshot readSnapshot(const SnapshotLimits& limits);
  /// serve() as one step that happens only while changeCount() is still
  /// `expectedChangeCount`. While the selection is ours, ownership is taken
  /// again with the time we took it: the server ignores that if anyone took
  /// the selection since, even a moment before our request arrives. False
  /// when someone else's change won.
  bool serveIfUnchanged(std::vector<ServedTarget> targets, std::int64_t expectedChangeCount);
  /// Offers our CLIPBOARD data to a running clipboard manager and serves it
  /// while the manager copies; bounded. False when there was nothing to do
  /// or the manager did not confirm.
  bool handOverToClipboardManager();

 private:
  struct Operation {
    std::function<void()> work;
    bool done = false;
    bool ran = false;
  };

  explicit SelectionEngine(std::unique_ptr<SelectionConnection> connection);
  bool run(const std::function<void()>& work);
  void loop();
  bool runQueued(std::unique_lock<std::mutex>& lock);
  void failQueued();
  void pump(std::optional<Clock::time_point> until);
  EventPtr waitFor(const EventMatch& match, Clock::time_point deadline);
  void drainEvents();
  void dispatch(const xcb_generic_event_t& event);
  bool pollConnection(Clock::time_point deadline, bool withWakeup);
  void wake();

  bool handOver();
  void applyPendingServe();
  bool takeOwnership(const std::vector<ServedTarget>& targets, xcb_timestamp_t time);
  std::vector<ConvertResult> fetchTargets(const std::vector<xcb_atom_t>& targets, bool multiple,
                                          ReadBudget& budget);
  OwnerSnapshot readTextOnly(ReadBudget& budget);
  void countChangesSoFar();
  xcb_timestamp_t serverTime();

  // The connection, the owner side and the reader: used by the thread only,
  // and released by stop() once the thread has ended.
  std::unique_ptr<SelectionConnection> connection_;
  std::unique_ptr<SelectionOwner> owner_;
  std::unique_ptr<SelectionReader> reader_;
  // Thread-only: XFixes notifications seen, and a serve() not yet applied.
  std::int64_t changeCount_ = 0;
  std::optional<std::vector<ServedTarget>> pendingServe_;
  Clock::time_point pendingDeadline_{};
  xcb_atom_t timestampProperty_ = XCB_NONE;

  // Shared with callers, under mutex_: the queue and the run state.
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<Operation*> queue_;
  bool stopping_ = false;
  bool stopped_ = false;
  int wakeFd_ = -1;  // an eventfd the thread polls beside the X connection
  std::thread thread_;
};

}  // namespace tavu::platform::x11
