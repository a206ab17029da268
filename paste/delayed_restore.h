// Giving the user's clipboard back some time after a paste.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "wire/helper_state.h"

namespace tavu {

/// Runs restoreUserClipboard on a background queue at the deadline. The state
/// and the platform must outlive the task (the server waits for scheduled
/// work before it returns).
void scheduleClipboardRestore(platform::Platform& platform, HelperState& state, std::uint64_t deadlineNs,
                              std::uint64_t epoch, std::int64_t changeCountAfterWrite);

/// The restore itself, under the state's lock for its whole run: when no
/// later paste took over (the epoch is still this paste's), takes the saved
/// snapshot out of the state and writes it back, unless someone has written
/// to the pasteboard since our own write (the change count moved from the
/// state's lastDictatedChangeCount, which starts as changeCountAfterWrite and
/// which a copy fallback moves when it puts our text back).
void restoreUserClipboard(platform::Platform& platform, HelperState& state, std::uint64_t epoch,
                          std::int64_t changeCountAfterWrite);

}  // namespace tavu
