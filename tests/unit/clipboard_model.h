// A reference for the clipboard-preservation contract, written from the
// user's side: who wrote the clipboard last, and which give-back of the
// user's clipboard is still owed. It knows nothing of change counts, epochs
// or locks; it says what the pasteboard must hold after each thing that
// happens, and what the helper must answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/clipboard_model_steps.h"

namespace tavu::test::model {

/// The dictation mark of the one helper, as the boards show it.
inline constexpr std::string_view kOurDictationMark = "ours";

/// The board with the dictated text, as the helper writes it: one item, the
/// text as plain text, marked transient and machine-made, and as dictated.
Board dictatedBoard(const std::string& text);
/// What the helper keeps of a board: the markers and the dictation mark left
/// out, items that keep nothing dropped.
Board savedFrom(const Board& board);
/// A kept board as the helper writes it back: every item marked.
Board restoredFrom(const Board& saved);

/// What the helper must answer and do for one request.
struct Expectation {
  /// "ok", the failure code, " copiedOnly" / " !copiedOnly" when the answer
  /// carries it; a read adds its source and text: "ok cmd_c <text>".
  std::string outcome;
  bool postsShortcut = false;  // Command-V for a paste, Command-C for a read
};

class ClipboardModel {
 public:
  void userCopy(const Board& contents);
  /// The paste was answered at `answeredNs` (its restore delay counts from there).
  Expectation paste(const PasteStep& step, std::uint64_t answeredNs);
  /// The read ran from `startNs` (Command-C goes out at once) to `answeredNs`.
  Expectation read(const ReadStep& step, std::uint64_t startNs, std::uint64_t answeredNs);
  /// Everything due by then happens, in time order.
  void advanceTo(std::uint64_t nowNs);
  /// The session ended: an owed give-back still happens (the helper waits for
  /// it before it exits), and slow copies land.
  void endSession() { advanceTo(UINT64_MAX); }

  const Board& board() const { return board_; }

 private:
  // The give-back of the user's clipboard that a preserving paste owes.
  struct OwedRestore {
    int paste;
    std::uint64_t dueNs;
    Board saved;
  };
  // A copy by a slow application, still on its way.
  struct LateCopy {
    std::uint64_t atNs;
    Board contents;
  };

  void write(Board contents, std::optional<int> dictatedBy);

  Board board_;
  /// The paste whose dictated text the clipboard holds, untouched by anyone
  /// else since; the helper's own borrow for a read does not count as a touch.
  std::optional<int> holdsTextOf_;
  int pastes_ = 0;
  std::optional<OwedRestore> owed_;
  std::vector<LateCopy> lateCopies_;  // in the order the copies were made
};

}  // namespace tavu::test::model
