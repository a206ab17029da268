// The request server's per-process state, shared by the main thread and the
// delayed clipboard restores.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "wire/saved_pasteboard_item.h"

namespace tavu {

struct HelperState {
  /// Guards every field below; the only lock in the process. Never held while
  /// another lock is taken.
  std::mutex lock;
  /// Set by the first successful hello; never cleared.
  bool authenticated = false;
  /// Pastes so far; a delayed restore acts only while it still holds its own.
  std::uint64_t pasteEpoch = 0;
  /// The user's clipboard saved by a paste, waiting to be restored.
  std::optional<PasteboardSnapshot> savedSnapshot;
  /// The general pasteboard's change count right after our own transient write.
  std::optional<std::int64_t> lastDictatedChangeCount;
  /// What our dictated text carries as its dictation mark while it keeps the
  /// user's clipboard itself: made at the first paste, unique to this process.
  std::string dictationMark;
  /// Set while the latest preserving paste found another helper's dictated
  /// text and so saved nothing: that text's mark, which our text carries on
  /// so that the helper holding the user's clipboard still gives it back.
  std::optional<std::string> relayedDictationMark;
  /// The selection buffer as a paste with Shift+Insert saved it, waiting to be
  /// restored with the clipboard.
  std::optional<PasteboardSnapshot> savedSelectionSnapshot;
  /// The selection buffer's change count right after our own write to it.
  std::optional<std::int64_t> lastSelectionChangeCount;
};

}  // namespace tavu
