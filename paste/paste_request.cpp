#include "paste/paste_request.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "paste/delayed_restore.h"
#include "paste/dictation_mark.h"
#include "paste/paste_chord.h"
#include "paste/pasteboard_snapshot.h"
#include "paste/pasted_text.h"
#include "paste/selection_buffer.h"
#include "paste/synthetic_paste.h"
#include "probes/accessibility_probes.h"

namespace tavu {
namespace {

constexpr std::int64_t kDefaultRestoreDelayMs = 600;
constexpr std::int64_t kMaximumRestoreDelayMs = 5000;

constexpr std::string_view kSecureInputMessage =
    "Focused field is a secure password input \u2014 automatic paste skipped.";
constexpr std::string_view kAccessibilityMessage =
    "Accessibility permission not granted \u2014 please enable HeyTavu in System Settings \u2192 Privacy & "
    "Security \u2192 Accessibility.";
constexpr std::string_view kModifiersHeldMessage = "Copied \u2014 press \u2318V to paste";
constexpr std::string_view kKeyEventsFailedMessage = "Copied \u2014 press \u2318V";
constexpr std::string_view kUnknownChordMessage =
    "Unknown pasteChord: use auto, control-v, control-shift-v or shift-insert \u2014 nothing was pasted.";
// Whether the focused field is a password field could not be told: the text
// is left to paste by hand, with the words the user knows from held keys.
constexpr std::string_view kSecureFieldUnknownMessage = kModifiersHeldMessage;
constexpr std::string_view kClipboardUnsavedMessage =
    "Your clipboard could not be saved \u2014 paste skipped to keep it.";

Response failure(std::string_view id, std::string_view code, std::string_view message,
                 std::optional<bool> copiedOnly) {
  Response response = baseResponse(kProtocolVersion, id, false);
  response.set("code", code).set("error", message);
  if (copiedOnly) response.set("copiedOnly", *copiedOnly);
  return response;
}

std::int64_t clampedRestoreDelayMs(std::optional<std::int64_t> requested) {
  if (!requested) return kDefaultRestoreDelayMs;
  if (*requested < 0) return 0;
  return std::min(*requested, kMaximumRestoreDelayMs);
}

// The text stays where it was written; nothing saved comes back.
void forgetClipboard(HelperState& state) {
  state.savedSnapshot.reset();
  state.relayedDictationMark.reset();
  state.lastDictatedChangeCount.reset();
  forgetSelectionBuffer(state);
}

// A paste under way: its epoch, and the dictation mark its text carries.
struct PasteTicket {
  std::uint64_t epoch = 0;
  std::string dictationMark;
};

// The one lock taken before the pasteboard is touched: the paste takes over
// from every earlier one (new epoch) and settles what its restore brings back.
// Nothing, and nothing changed, when the clipboard to keep could not be saved.
std::optional<PasteTicket> beginPaste(HelperState& state, platform::Pasteboard& pasteboard,
                                      bool saveClipboard) {
  std::lock_guard guard(state.lock);
  if (saveClipboard) {
    if (!keepOrTakeSnapshot(state, pasteboard)) return std::nullopt;
  } else {
    forgetClipboard(state);
  }
  return PasteTicket{++state.pasteEpoch /* wraps at 2^64 */, std::string(dictationMarkToWrite(state))};
}

// The key events could not be made: the state forgets the paste, and with
// preserve on the user's clipboard comes back at once, outside the lock.
Response keyEventsFailed(platform::Platform& platform, const HelperRequest& request, HelperState& state,
                         platform::Pasteboard& pasteboard, bool preserve,
                         std::int64_t changeCountAfterWrite) {
  std::optional<PasteboardSnapshot> snapshot;
  {
    std::lock_guard guard(state.lock);
    // Still this paste's snapshot: older restores stand down on the epoch,
    // and nothing else runs between the snapshot decision and here.
    snapshot = std::move(state.savedSnapshot);
    if (preserve) giveSelectionBufferBack(platform, state);
    forgetClipboard(state);
  }
  // A copy the user made since our write (while we waited for the modifiers)
  // is newer than the saved clipboard and stays, as with the delayed restore.
  // Nothing saved (our text went over another helper's): the text stays for
  // the helper that holds the user's clipboard to replace.
  if (preserve && snapshot)
    restoreSnapshotIfUnchanged(std::move(*snapshot), pasteboard, changeCountAfterWrite);
  return failure(request.id, "cgevent_failed", kKeyEventsFailedMessage, !preserve);
}

}  // namespace

// Taken by value: the text moves on to the clipboard.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
Response handlePasteRequest(platform::Platform& platform, HelperRequest request, HelperState& state) {
  PastedText text(std::move(request.text));
  const std::int64_t restoreDelayMs = clampedRestoreDelayMs(request.restoreDelayMs);
  platform::Pasteboard& pasteboard = platform.generalPasteboard();
  // A chord we do not know is refused before anything is touched.
  const std::optional<PasteChord> namedChord = pasteChordNamed(request.pasteChord);
  if (!namedChord) return failure(request.id, "invalid_paste_chord", kUnknownChordMessage, std::nullopt);

  // A busy application may answer late; it is given the paste's waiting
  // time, and what it takes is not waited for modifiers.
  std::uint64_t waitBudgetNs = kPasteWaitBudgetNs;
  SecureField secureField = focusedElementSecureField(platform);
  if (secureField == SecureField::kUnknown) secureField = waitForSecureFieldAnswer(platform, waitBudgetNs);
  if (secureField == SecureField::kYes) {
    return failure(request.id, "secure_input", kSecureInputMessage, std::nullopt);
  }
  if (secureField == SecureField::kUnknown) {
    // Never typed into a field that may be a password field: the text stays
    // on the clipboard for the user, and nothing is restored.
    // Not saving never fails.
    const PasteTicket ticket = beginPaste(state, pasteboard, false).value();
    writeTransientString(text.get(), pasteboard, ticket.dictationMark);
    return failure(request.id, "secure_input_unknown", kSecureFieldUnknownMessage, true);
  }
  const bool trusted = isHelperAccessibilityTrusted(platform);
  const bool preserve = request.preserveClipboard.value_or(true);
  const std::optional<PasteTicket> ticket = beginPaste(state, pasteboard, trusted && preserve);
  if (!ticket) {
    // The user's clipboard stays as it is rather than come back in part.
    return failure(request.id, "clipboard_unsaved", kClipboardUnsavedMessage, false);
  }
  if (!trusted) {
    // The moved epoch silences any pending restore: the text stays for the user.
    writeTransientString(text.get(), pasteboard, ticket->dictationMark);
    return failure(request.id, "accessibility_missing", kAccessibilityMessage, true);
  }

  if (request.activateTarget.value_or(true) && request.targetPid.value_or(0) >= 1) {
    activateTargetIfInactive(platform, *request.targetPid);
  }
  // Asked once the target is in front: its window decides.
  const PasteChord chord =
      *namedChord == PasteChord::kAuto ? pasteChordFor(platform.focusedWindowKind()) : *namedChord;
  if (platform::Pasteboard* selection = platform.selectionPasteboard();
      selection != nullptr && pastesSelectionBuffer(chord)) {
    lendSelectionBuffer(state, *selection, text.get(), preserve, ticket->dictationMark);
  }
  const std::int64_t changeCount = writeTransientString(text.get(), pasteboard, ticket->dictationMark);
  {
    std::lock_guard guard(state.lock);
    state.lastDictatedChangeCount = changeCount;
  }
  if (!waitForModifierRelease(platform, waitBudgetNs)) {
    std::lock_guard guard(state.lock);
    forgetClipboard(state);
    return failure(request.id, "modifiers_held", kModifiersHeldMessage, true);
  }
  if (!postPasteShortcut(platform, chord)) {
    return keyEventsFailed(platform, request, state, pasteboard, preserve, changeCount);
  }
  if (preserve) {
    const std::uint64_t restoreDelayNs = static_cast<std::uint64_t>(restoreDelayMs) * 1'000'000;
    const std::uint64_t deadline = platform.monotonicNanoseconds() + restoreDelayNs;
    scheduleClipboardRestore(platform, state, deadline, {ticket->epoch, changeCount, restoreDelayNs});
  }
  return baseResponse(kProtocolVersion, request.id, true).set("changeCount", changeCount);
}

}  // namespace tavu
