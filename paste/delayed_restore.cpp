#include "paste/delayed_restore.h"

#include <mutex>
#include <utility>

#include "paste/pasteboard_snapshot.h"
#include "paste/selection_buffer.h"

namespace tavu {

void scheduleClipboardRestore(platform::Platform& platform, HelperState& state, std::uint64_t deadlineNs,
                              std::uint64_t epoch, std::int64_t changeCountAfterWrite) {
  platform.dispatchAfter(deadlineNs, [&platform, &state, epoch, changeCountAfterWrite] {
    restoreUserClipboard(platform, state, epoch, changeCountAfterWrite);
  });
}

void restoreUserClipboard(platform::Platform& platform, HelperState& state, std::uint64_t epoch,
                          std::int64_t changeCountAfterWrite) {
  // Held across the pasteboard work, so a paste request cannot interleave its
  // snapshot decision with this write.
  std::lock_guard guard(state.lock);
  if (state.pasteEpoch != epoch) return;
  PasteboardSnapshot snapshot;
  if (state.savedSnapshot) snapshot = std::move(*state.savedSnapshot);
  // The count the pasteboard shows while it still holds our text. It starts
  // as our write's count; a copy fallback that borrowed the pasteboard put our
  // text back under a new count and moved it along.
  const std::int64_t expectedChangeCount = state.lastDictatedChangeCount.value_or(changeCountAfterWrite);
  state.savedSnapshot.reset();
  state.lastDictatedChangeCount.reset();
  giveSelectionBufferBack(platform, state);
  // A moved change count means the user (or another application) copied
  // something new; that copy wins and the saved clipboard is dropped. The
  // check and the write are one step, so a copy made during the write wins too.
  restoreSnapshotIfUnchanged(std::move(snapshot), platform.generalPasteboard(), expectedChangeCount);
}

}  // namespace tavu
