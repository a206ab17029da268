// The X11 pasteboard: one X selection (CLIPBOARD for the general pasteboard,
// a uniquely named selection for a private one), owned and served by a
// thread and X connection of its own, so that other programs get our data
// whatever the caller's thread is doing.
//
// X has one item per selection: pasteboardItems() gives one item, or none
// when the selection has no owner. Items written together are merged into
// that one item; on a type that several items carry, the first item wins.
// Plain text (kPlainTextType) is served as UTF8_STRING,
// text/plain;charset=utf-8, STRING (only when it fits ISO 8859-1, and then
// so encoded) and TEXT, and read back by stringForType from the first of
// UTF8_STRING, text/plain;charset=utf-8, STRING; other type names are target
// names. Everything we write also carries x-kde-passwordManagerHint =
// "secret", which keeps it out of clipboard-manager history.
//
// pasteboardItems() of another owner reads all of its data at once, for a
// snapshot: every target under its own name, with its own property type and
// format (see savedTypeName), so that writing the item back serves each
// target byte for byte as the owner did. The read is bounded (about a
// second, more for large data; TAVU_CLIPBOARD_MAX_BYTES bytes, 256 MiB by
// default; 4096 targets); past a bound the item says it is incomplete.
//
// changeCount() counts the XFixes ownership notifications on the selection,
// our own included. clearContents() empties our data at once and takes
// ownership with no targets, but waits up to 50 ms for a following write so
// that a clear and its write make one change: then the write takes ownership
// once. A clear not followed by a write leaves the selection ours and empty,
// so other programs paste nothing.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_selection_types.h"

namespace tavu::platform::x11 {

class SelectionEngine;

class SelectionPasteboard : public Pasteboard {
 public:
  /// Stops serving; the server drops our ownership with our window.
  ~SelectionPasteboard() override;
  SelectionPasteboard(const SelectionPasteboard&) = delete;
  SelectionPasteboard& operator=(const SelectionPasteboard&) = delete;

  std::optional<std::vector<std::unique_ptr<PasteboardItem>>> pasteboardItems() override;
  std::int64_t changeCount() override;
  void clearContents() override;
  void writeObjects(std::vector<NewPasteboardItem> items) override;
  bool replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                  std::vector<NewPasteboardItem> items) override;
  std::optional<std::string> stringForType(std::string_view type) override;
  void setStringForType(std::string_view text, std::string_view type) override;
  void releaseGlobally() override;

  /// Before the process exits: when we own CLIPBOARD with data and a
  /// clipboard manager runs, offers it our data and serves its copy, waiting
  /// at most about 2.5 s; without a manager it returns at once. True when
  /// the manager took the data.
  bool handOverToClipboardManager();
  /// The selection's name.
  const std::string& selectionName() const { return selection_; }

 private:
  friend std::unique_ptr<SelectionPasteboard> openSelectionPasteboard(const std::string& displayName,
                                                                      const std::string& selection);
  SelectionPasteboard(std::shared_ptr<SelectionEngine> engine, std::string selection);
  std::optional<Bytes> readOwnerData(std::string_view type);
  void serveWritten();

  std::mutex mutex_;  // one call at a time; guards written_
  std::shared_ptr<SelectionEngine> engine_;
  std::string selection_;
  // What we wrote since the last clear, shared with the items handed out.
  std::shared_ptr<const std::vector<Representation>> written_;
};

/// A pasteboard on `selection` of display `displayName` ("" for $DISPLAY);
/// nothing when the display cannot be opened.
std::unique_ptr<SelectionPasteboard> openSelectionPasteboard(const std::string& displayName,
                                                             const std::string& selection);
/// The general pasteboard: the CLIPBOARD selection.
std::unique_ptr<SelectionPasteboard> openClipboardPasteboard(const std::string& displayName);
/// A private pasteboard on a selection no one else uses, "TAVU_PRIVATE_<pid>_<n>".
std::unique_ptr<SelectionPasteboard> openPrivatePasteboard(const std::string& displayName);

}  // namespace tavu::platform::x11
