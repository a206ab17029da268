// The general pasteboard of the Wayland platform: the seat's clipboard
// through data control (wayland_data_control).
//
// A Wayland selection is one item: pasteboardItems() gives one item, or none
// when the clipboard is empty. Items written together are merged into that
// item; on a type several items carry, the first item wins. Another owner's
// item lists kPlainTextType (for its UTF-8 text) and then each of its MIME
// types, so a snapshot keeps every MIME type with its exact bytes, asking
// the owner for each once (plain text shares its MIME type's transfer).
// Reading another owner's data is bounded: about a second, more for large
// data, and TAVU_CLIPBOARD_MAX_BYTES bytes (256 MiB by default) for the
// whole item; past a bound the item says it is incomplete. While we hold the
// selection, reads are answered from our own data.
//
// clearContents() empties our data at once but clears the clipboard only if
// no write follows within 50 ms, or when read first: a clear and its write
// make one change. A Wayland clipboard lives with its owner: once the helper
// has exited, what it last wrote is gone (there is no hand-over).
#pragma once

#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/wayland/wayland_data_control.h"

namespace tavu::platform::wayland {

class WaylandPasteboard : public Pasteboard {
 public:
  explicit WaylandPasteboard(std::shared_ptr<DataControl> control);

  std::optional<std::vector<std::unique_ptr<PasteboardItem>>> pasteboardItems() override;
  std::int64_t changeCount() override;
  void clearContents() override;
  void writeObjects(std::vector<NewPasteboardItem> items) override;
  bool replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                  std::vector<NewPasteboardItem> items) override;
  std::optional<std::string> stringForType(std::string_view type) override;
  void setStringForType(std::string_view text, std::string_view type) override;
  void releaseGlobally() override;

  /// Before the process exits: lets transfers to other programs finish.
  void prepareToExit();
  /// A paste chord is going to the focused window: called just before its
  /// key-down, as a toolkit may read the clipboard on the press. Toolkits
  /// read it some time after the keys arrive, so the next change of the
  /// clipboard waits (at most kChordReadLimit) until our data has been asked
  /// for since and taken whole; otherwise a second paste right after the
  /// first would paste its own text twice, or the window would drop a read
  /// that the clipboard changed under.
  void chordPosted();

 private:
  void settle();
  void awaitChordRead();
  /// `readsEveryType`: the items are for a snapshot, which asks for each of
  /// their types in turn.
  std::optional<std::vector<std::unique_ptr<PasteboardItem>>> currentItems(bool readsEveryType);
  void serveWritten();

  std::mutex mutex_;  // one call at a time; guards what follows
  std::shared_ptr<DataControl> control_;
  // What we wrote since the last clear, shared with the items handed out.
  std::shared_ptr<const std::vector<Representation>> written_;
  bool clearPending_ = false;
  // Transfers asked for when the last chord was posted; set while a chord's
  // read is awaited.
  std::optional<std::uint64_t> chordTransfers_;
};

}  // namespace tavu::platform::wayland
