#include "paste/selection_buffer.h"

#include <mutex>
#include <utility>

#include "paste/pasteboard_snapshot.h"

namespace tavu {

void lendSelectionBuffer(HelperState& state, platform::Pasteboard& selection, std::string_view text,
                         bool preserve) {
  {
    std::lock_guard guard(state.lock);
    bool stillOurText = state.savedSelectionSnapshot && state.lastSelectionChangeCount &&
                        *state.lastSelectionChangeCount == selection.changeCount();
    if (!preserve) {
      forgetSelectionBuffer(state);
    } else if (!stillOurText) {
      state.savedSelectionSnapshot = snapshotPasteboard(selection);
    }
  }
  const std::int64_t changeCount = writeTransientString(text, selection);
  std::lock_guard guard(state.lock);
  state.lastSelectionChangeCount = changeCount;
}

void giveSelectionBufferBack(platform::Platform& platform, HelperState& state) {
  if (!state.savedSelectionSnapshot) return;
  PasteboardSnapshot snapshot = std::move(*state.savedSelectionSnapshot);
  const std::optional<std::int64_t> expected = state.lastSelectionChangeCount;
  forgetSelectionBuffer(state);
  platform::Pasteboard* selection = platform.selectionPasteboard();
  // A new selection made since our write wins, as a new copy does.
  if (selection == nullptr || !expected || selection->changeCount() != *expected) return;
  restoreSnapshot(std::move(snapshot), *selection);
}

void forgetSelectionBuffer(HelperState& state) {
  state.savedSelectionSnapshot.reset();
  state.lastSelectionChangeCount.reset();
}

}  // namespace tavu
