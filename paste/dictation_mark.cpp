#include "paste/dictation_mark.h"

#include <array>
#include <optional>
#include <random>
#include <utility>

#include "paste/pasteboard_snapshot.h"

namespace tavu {
namespace {

// 128 random bits as hex: unique among the helpers on one desktop.
std::string newDictationMark() {
  std::random_device random;
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string mark;
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = random();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) mark += kDigits[bits & 0xF];
  }
  return mark;
}

}  // namespace

const std::string& ownDictationMark(HelperState& state) {
  if (state.dictationMark.empty()) state.dictationMark = newDictationMark();
  return state.dictationMark;
}

bool keepOrTakeSnapshot(HelperState& state, platform::Pasteboard& pasteboard) {
  const bool pending = state.savedSnapshot || state.relayedDictationMark;
  if (pending && state.lastDictatedChangeCount == pasteboard.changeCount()) return true;
  std::optional<PasteboardReading> reading = readPasteboard(pasteboard);
  if (!reading) return false;
  if (!reading->dictationMark) {
    state.savedSnapshot = std::move(reading->items);
    state.relayedDictationMark.reset();
  } else if (*reading->dictationMark == ownDictationMark(state)) {
    // Another helper pasted over our pending paste and named us: what we
    // saved is still the user's clipboard. With nothing pending, it is text
    // we left on the clipboard, saved like anything else there.
    if (!state.savedSnapshot) state.savedSnapshot = std::move(reading->items);
    state.relayedDictationMark.reset();
  } else {
    // Another helper's dictated text: that helper, or the one it names,
    // holds the user's clipboard and gives it back.
    state.savedSnapshot.reset();
    state.relayedDictationMark = std::move(reading->dictationMark);
  }
  return true;
}

std::string_view dictationMarkToWrite(HelperState& state) {
  if (state.relayedDictationMark) return *state.relayedDictationMark;
  return ownDictationMark(state);
}

bool holdsTextRelayedToUs(HelperState& state, platform::Pasteboard& pasteboard) {
  return pasteboard.stringForType(dictatedTextType) == ownDictationMark(state);
}

}  // namespace tavu
