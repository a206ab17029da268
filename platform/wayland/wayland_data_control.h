// The seat's clipboard through the data-control protocol: ext_data_control_v1
// where the compositor offers it, else zwlr_data_control_manager_v1. Both
// carry the same messages in the same order.
//
// The change count is the number of selection events seen (our own
// selections included): the compositor sends one for every new selection.
// We hold the selection while the source we set last has not been cancelled.
// Transfers to other programs are served from the connection thread at all
// times, each written on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_mime_types.h"
#include "platform/wayland/wayland_transfer.h"

namespace tavu::platform::wayland {

class DataControl {
 public:
  /// Nothing when the compositor offers no data-control manager or no seat.
  static std::unique_ptr<DataControl> start(WaylandConnection& connection);
  ~DataControl();
  DataControl(const DataControl&) = delete;
  DataControl& operator=(const DataControl&) = delete;

  /// The selection as last announced.
  struct Selection {
    std::uint64_t generation = 0;  // grows with every selection event
    bool present = false;          // false: the clipboard is empty
    std::vector<std::string> mimeTypes;
  };

  /// Waits until every event the compositor sent before now is handled, so
  /// the readings below reflect our own earlier writes and others' changes.
  void synchronize();
  std::int64_t changeCount();
  /// Whether the selection is still the one we set last (none was set since).
  bool ownsSelection();
  Selection selection();
  /// One MIME type of the selection of `generation`; nothing when the
  /// selection has changed or its owner does not deliver within `budget`.
  std::optional<Bytes> receive(std::uint64_t generation, const std::string& mimeType, ReadBudget& budget);
  /// Makes `offers` (MIME type and bytes) the selection, or clears it when
  /// empty, and waits until the compositor has announced it.
  void setSelection(std::vector<Representation> offers);
  /// setSelection, only while changeCount() is still `expectedChangeCount`
  /// once every selection event sent before now has been taken in. The check
  /// and the request follow each other on the connection thread, so only a
  /// selection the compositor handles while ours travels to it can slip in
  /// between. True when set.
  bool setSelectionIfUnchanged(std::int64_t expectedChangeCount, std::vector<Representation> offers);
  /// Clears the selection after `delay`, unless setSelection() comes first:
  /// a clear followed by a write then makes one change, not two, and a
  /// clipboard keeper never sees the clipboard empty in between.
  void clearSoon(std::chrono::milliseconds delay);
  /// How many times other programs have asked for our selection's data.
  std::uint64_t transfersRequested() const { return transfersRequested_; }
  /// Whether a program is still taking data it asked for.
  bool transfersRunning() { return writers_.running(); }
  /// Waits, at most `limit`, for transfers to other programs to finish.
  void drainTransfers(std::chrono::milliseconds limit) { writers_.drain(limit); }

  // Event handlers, on the connection thread (called from the listeners).
  void onDataOffer(void* offer);
  void onOfferMimeType(void* offer, const char* mimeType);
  void onSelection(void* offer);
  void onPrimarySelection(void* offer);
  void onFinished();
  void onSend(void* source, const char* mimeType, int fd);
  void onCancelled(void* source);

 private:
  DataControl(WaylandConnection& connection, bool ext) : connection_(connection), ext_(ext) {}
  void destroyOffer(void* offer);
  void setSelectionNow(const std::shared_ptr<const std::vector<Representation>>& offered);

  WaylandConnection& connection_;
  const bool ext_;  // ext_data_control_v1 rather than the wlr protocol
  // Connection thread only.
  void* manager_ = nullptr;
  void* device_ = nullptr;
  std::vector<std::pair<void*, std::vector<std::string>>> offers_;  // announced, not yet placed
  void* selectionOffer_ = nullptr;
  void* primaryOffer_ = nullptr;
  // Our sources still alive (a replaced one may still be serving), with
  // what each offers; the last one set is ownSource_.
  std::vector<std::pair<void*, std::shared_ptr<const std::vector<Representation>>>> sources_;
  void* ownSource_ = nullptr;

  // Read from any thread.
  std::mutex stateMutex_;
  std::int64_t changeCount_ = 0;
  bool owned_ = false;
  Selection selection_;

  // Which clear is pending: a later clearSoon() or setSelection() voids it.
  std::atomic<std::uint64_t> clearTicket_{0};
  std::atomic<std::uint64_t> transfersRequested_{0};
  // Expires (on the connection thread) when this object goes, so a pending
  // clear never touches it afterwards.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  TransferWriters writers_;
};

}  // namespace tavu::platform::wayland
