#include "paste/selection_buffer.h"

#include <mutex>
#include <optional>
#include <utility>

#include "paste/dictation_mark.h"
#include "paste/pasteboard_snapshot.h"

namespace tavu {

namespace {

// Under the lock, when the buffer no longer shows our own last write: what
// the user's selection is. Another helper's dictated text is not: nothing is
// saved for it (that helper gives the selection back). Our own text that
// another helper pasted over, naming us, leaves our saved selection standing.
void keepOrSaveSelection(HelperState& state, platform::Pasteboard& selection) {
  std::optional<PasteboardReading> reading = readPasteboard(selection);
  if (!reading) {
    state.savedSelectionSnapshot.reset();
    return;
  }
  if (reading->dictationMark && *reading->dictationMark == ownDictationMark(state)) {
    if (!state.savedSelectionSnapshot) state.savedSelectionSnapshot = std::move(reading->items);
  } else if (reading->dictationMark) {
    state.savedSelectionSnapshot.reset();
  } else {
    state.savedSelectionSnapshot = std::move(reading->items);
  }
}

}  // namespace

void lendSelectionBuffer(HelperState& state, platform::Pasteboard& selection,
                         const platform::SharedBytes& text, bool preserve, std::string_view dictationMark) {
  {
    std::lock_guard guard(state.lock);
    bool stillOurText = state.savedSelectionSnapshot && state.lastSelectionChangeCount &&
                        *state.lastSelectionChangeCount == selection.changeCount();
    if (!preserve) {
      forgetSelectionBuffer(state);
    } else if (!stillOurText) {
      keepOrSaveSelection(state, selection);
    }
  }
  const std::int64_t changeCount = writeTransientString(text, selection, dictationMark);
  std::lock_guard guard(state.lock);
  state.lastSelectionChangeCount = changeCount;
}

void giveSelectionBufferBack(platform::Platform& platform, HelperState& state) {
  if (!state.savedSelectionSnapshot) return;
  PasteboardSnapshot snapshot = std::move(*state.savedSelectionSnapshot);
  const std::optional<std::int64_t> expected = state.lastSelectionChangeCount;
  forgetSelectionBuffer(state);
  platform::Pasteboard* selection = platform.selectionPasteboard();
  if (selection == nullptr || !expected) return;
  std::int64_t unchangedSince = *expected;
  // Another helper's text over ours that names us goes: its paste was served
  // before the clipboard came back, and we hold the user's selection.
  if (const std::int64_t now = selection->changeCount();
      now != unchangedSince && holdsTextRelayedToUs(state, *selection)) {
    unchangedSince = now;
  }
  // A new selection made since our write wins, as a new copy does, up to the
  // moment of the write.
  restoreSnapshotIfUnchanged(std::move(snapshot), *selection, unchangedSince);
}

void forgetSelectionBuffer(HelperState& state) {
  state.savedSelectionSnapshot.reset();
  state.lastSelectionChangeCount.reset();
}

}  // namespace tavu
