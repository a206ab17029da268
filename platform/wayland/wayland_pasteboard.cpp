#include "platform/wayland/wayland_pasteboard.h"

#include <thread>

#include "platform/common/clipboard_limits.h"

namespace tavu::platform::wayland {
namespace {

using common::Written;

constexpr std::chrono::milliseconds kClearDeferral{50};
// How long a change of the clipboard waits for the window a chord went to.
// A toolkit on a busy machine takes a few hundred milliseconds to ask; the
// wait ends as soon as it does, so only a window that never pastes costs it.
constexpr std::chrono::milliseconds kChordReadLimit{750};
// How long an exiting helper lets a program finish reading from it.
constexpr std::chrono::milliseconds kExitDrainLimit{2000};

// Another owner's item: types from its MIME types, data fetched on demand,
// all of it within one budget of time and bytes that starts when the item is
// made, so a snapshot of a slow or endless owner costs a bounded time and
// memory and then says it is incomplete.
//
// Plain text is read from one of the owner's MIME types, which a snapshot
// then reads as itself too. An item made for a whole snapshot keeps a copy
// of the plain text for that second read: copying costs a fraction of
// another transfer from the owner, which may be slow.
class OfferItem : public PasteboardItem {
 public:
  OfferItem(std::shared_ptr<DataControl> control, DataControl::Selection selection, bool readsEveryType)
      : control_(std::move(control)),
        selection_(std::move(selection)),
        types_(typesForMimeTypes(selection_.mimeTypes)),
        readsEveryType_(readsEveryType) {
    budget_.maxBytes = common::maxSnapshotBytes();
  }
  std::vector<std::string> types() override { return types_; }
  std::optional<Bytes> dataForType(std::string_view type) override {
    if (failed_) return std::nullopt;
    std::vector<std::string> candidates = mimeTypesForType(type, selection_.mimeTypes);
    if (candidates.empty()) return std::nullopt;
    const std::string& mimeType = candidates.front();
    if (plainTextCopy_ && plainTextCopy_->first == mimeType) {
      Bytes data = std::move(plainTextCopy_->second);
      plainTextCopy_.reset();
      return data;
    }
    std::optional<Bytes> data = control_->receive(selection_.generation, mimeType, budget_);
    if (!data) {
      // Once the owner stops answering (or the budget is spent, or the
      // selection changed), later types are not waited for again.
      failed_ = true;
      return std::nullopt;
    }
    // The copy is kept data like any other; one over the budget is left to
    // the read it would have spared, which then finds the budget spent.
    if (readsEveryType_ && type == kPlainTextType && data->size() <= budget_.maxBytes - budget_.received) {
      budget_.received += data->size();
      plainTextCopy_.emplace(mimeType, *data);
    }
    return data;
  }
  bool isComplete() override { return !failed_; }

 private:
  std::shared_ptr<DataControl> control_;
  DataControl::Selection selection_;
  std::vector<std::string> types_;
  const bool readsEveryType_;
  ReadBudget budget_;
  bool failed_ = false;
  std::optional<std::pair<std::string, Bytes>> plainTextCopy_;  // MIME type, bytes
};

}  // namespace

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<DataControl> control)
    : control_(std::move(control)), written_(std::make_shared<const Written>()) {}

// A clear not yet made visible is made so before anything is read, then the
// compositor's pending events are taken in.
void WaylandPasteboard::settle() {
  if (clearPending_) {
    clearPending_ = false;
    control_->setSelection({});
    return;
  }
  control_->synchronize();
}

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> WaylandPasteboard::pasteboardItems() {
  std::lock_guard lock(mutex_);
  settle();
  return currentItems(true);
}

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> WaylandPasteboard::currentItems(
    bool readsEveryType) {
  std::vector<std::unique_ptr<PasteboardItem>> out;
  if (control_->ownsSelection()) {
    if (!written_->empty()) out.push_back(std::make_unique<common::WrittenItem>(written_));
    return out;
  }
  DataControl::Selection selection = control_->selection();
  if (!selection.present || selection.mimeTypes.empty()) return out;
  out.push_back(std::make_unique<OfferItem>(control_, std::move(selection), readsEveryType));
  return out;
}

std::int64_t WaylandPasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  settle();
  return control_->changeCount();
}

void WaylandPasteboard::chordPosted() {
  std::lock_guard lock(mutex_);
  if (control_->ownsSelection()) chordTransfers_ = control_->transfersRequested();
}

void WaylandPasteboard::awaitChordRead() {
  if (!chordTransfers_) return;
  const auto until = std::chrono::steady_clock::now() + kChordReadLimit;
  // Asked for since the chord, and taken whole: a toolkit drops a read that
  // the clipboard changes under.
  while ((control_->transfersRequested() == *chordTransfers_ || control_->transfersRunning()) &&
         control_->ownsSelection() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  chordTransfers_.reset();
}

void WaylandPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  awaitChordRead();
  written_ = std::make_shared<const Written>();
  clearPending_ = true;
  control_->clearSoon(kClearDeferral);
}

void WaylandPasteboard::writeObjects(std::vector<NewPasteboardItem> items) {
  std::lock_guard lock(mutex_);
  awaitChordRead();
  written_ = std::make_shared<const Written>(common::mergeWritten(*written_, std::move(items)));
  serveWritten();
}

bool WaylandPasteboard::replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                                   std::vector<NewPasteboardItem> items) {
  // Everything is made ready before the check, so that the check and the
  // new selection follow each other at once.
  auto written = std::make_shared<const Written>(common::mergeWritten({}, std::move(items)));
  std::vector<Representation> offers = offersFor(*written);
  std::lock_guard lock(mutex_);
  awaitChordRead();
  if (!control_->setSelectionIfUnchanged(expectedChangeCount, std::move(offers))) return false;
  written_ = std::move(written);
  clearPending_ = false;
  return true;
}

std::optional<std::string> WaylandPasteboard::stringForType(std::string_view type) {
  std::lock_guard lock(mutex_);
  settle();
  auto items = currentItems(false);
  if (!items || items->empty()) return std::nullopt;
  std::optional<Bytes> data = items->front()->dataForType(type);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

void WaylandPasteboard::setStringForType(std::string_view text, std::string_view type) {
  std::lock_guard lock(mutex_);
  written_ = std::make_shared<const Written>(common::withString(*written_, text, type));
  serveWritten();
}

void WaylandPasteboard::releaseGlobally() {
  std::lock_guard lock(mutex_);
  written_ = std::make_shared<const Written>();
  clearPending_ = false;
  control_->synchronize();
  if (control_->ownsSelection()) control_->setSelection({});
}

void WaylandPasteboard::prepareToExit() {
  std::lock_guard lock(mutex_);
  if (clearPending_) {
    clearPending_ = false;
    control_->setSelection({});
  }
  control_->drainTransfers(kExitDrainLimit);
}

void WaylandPasteboard::serveWritten() {
  clearPending_ = false;
  control_->setSelection(offersFor(*written_));
}

}  // namespace tavu::platform::wayland
