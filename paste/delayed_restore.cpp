#include "paste/delayed_restore.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "paste/dictation_mark.h"
#include "paste/pasteboard_snapshot.h"
#include "paste/selection_buffer.h"

namespace tavu {

void scheduleClipboardRestore(platform::Platform& platform, HelperState& state, std::uint64_t deadlineNs,
                              RestoreTicket ticket) {
  platform.dispatchAfter(deadlineNs,
                         [&platform, &state, ticket] { restoreUserClipboard(platform, state, ticket); });
}

void restoreUserClipboard(platform::Platform& platform, HelperState& state, RestoreTicket ticket) {
  // Held across the pasteboard work, so a paste request cannot interleave its
  // snapshot decision with this write.
  std::lock_guard guard(state.lock);
  if (state.pasteEpoch != ticket.epoch) return;
  platform::Pasteboard& pasteboard = platform.generalPasteboard();
  // The count the pasteboard shows while it still holds our text. It starts
  // as our write's count; a copy fallback that borrowed the pasteboard put our
  // text back under a new count and moved it along.
  const std::int64_t expectedChangeCount =
      state.lastDictatedChangeCount.value_or(ticket.changeCountAfterWrite);
  if (state.savedSnapshot && ticket.rearms < kMaxRestoreRearms) {
    const std::int64_t now = pasteboard.changeCount();
    if (now != expectedChangeCount && holdsTextRelayedToUs(state, pasteboard)) {
      // Another helper's paste over ours: its text must stay until its paste
      // shortcut has been served; the user's clipboard comes back once that
      // text has sat unchanged for a while.
      state.lastDictatedChangeCount = now;
      ++ticket.rearms;
      const std::uint64_t wait = std::max(ticket.delayNs, kForeignTextSettleNs);
      scheduleClipboardRestore(platform, state, platform.monotonicNanoseconds() + wait, ticket);
      return;
    }
  }
  // Nothing saved when our paste went over another helper's text: that
  // helper gives the user's clipboard back, not we.
  std::optional<PasteboardSnapshot> snapshot = std::move(state.savedSnapshot);
  state.savedSnapshot.reset();
  state.relayedDictationMark.reset();
  state.lastDictatedChangeCount.reset();
  giveSelectionBufferBack(platform, state);
  if (!snapshot) return;
  // A moved change count means the user (or another application) copied
  // something new; that copy wins and the saved clipboard is dropped. The
  // check and the write are one step, so a copy made during the write wins too.
  restoreSnapshotIfUnchanged(std::move(*snapshot), pasteboard, expectedChangeCount);
}

}  // namespace tavu
