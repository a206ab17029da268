// Giving the user's clipboard back some time after a paste.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "wire/helper_state.h"

namespace tavu {

/// What one paste's restore carries.
struct RestoreTicket {
  /// The paste's epoch: a later paste takes over and this restore stands down.
  std::uint64_t epoch = 0;
  /// The change count right after the paste's own write.
  std::int64_t changeCountAfterWrite = 0;
  /// The paste's restore delay.
  std::uint64_t delayNs = 0;
  /// How often it has waited already for another helper's text to settle.
  int rearms = 0;
};

/// How often a restore waits for another helper's dictated text at most,
/// and how long, at least, that text must sit unchanged: longer than a paste
/// waits for held keys, so that the other helper's paste shortcut has been
/// served before the user's clipboard replaces its text.
inline constexpr int kMaxRestoreRearms = 3;
inline constexpr std::uint64_t kForeignTextSettleNs = 2'100'000'000;

/// Runs restoreUserClipboard on a background queue at the deadline. The state
/// and the platform must outlive the task (the server waits for scheduled
/// work before it returns).
void scheduleClipboardRestore(platform::Platform& platform, HelperState& state, std::uint64_t deadlineNs,
                              RestoreTicket ticket);

/// The restore itself, under the state's lock for its whole run: when no
/// later paste took over (the epoch is still this paste's), takes the saved
/// snapshot out of the state and writes it back, unless someone has written
/// to the pasteboard since our own write (the change count moved from the
/// state's lastDictatedChangeCount, which starts as changeCountAfterWrite and
/// which a copy fallback moves when it puts our text back). When what moved
/// it is another helper's dictated text that names us (that helper pasted
/// over ours and saved nothing), the restore waits instead until that text
/// has sat unchanged for a while, and then gives the user's clipboard back.
void restoreUserClipboard(platform::Platform& platform, HelperState& state, RestoreTicket ticket);

}  // namespace tavu
