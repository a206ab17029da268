// The steps of a random clipboard session: what the parent asks of the helper
// (pastes, selected-text reads), what the user and the other applications do
// to the clipboard, and the passing of time. Plain values, so a failing
// session can be replayed, shrunk and printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace tavu::test::model {

/// One pasteboard item: (type, bytes) in order. A board is the items in order.
using Item = std::vector<std::pair<std::string, platform::Bytes>>;
using Board = std::vector<Item>;

/// A dictated text as the parent sends it and as it must reach the pasteboard
/// (normalisation form C).
struct DictatedText {
  const char* sent;
  const char* written;
};
inline constexpr DictatedText kDictatedTexts[] = {
    {"dictated", "dictated"},
    {"", ""},
    {"cafe\xCC\x81", "caf\xC3\xA9"},  // e + combining acute becomes U+00E9
    {"say \"hi\" \\ there", "say \"hi\" \\ there"},
    {"\xE0\xB4\x95\xE0\xB5\x8A\xE0\xB4\x9A\xE0\xB5\x8D\xE0\xB4\x9A\xE0\xB4\xBF",
     "\xE0\xB4\x95\xE0\xB5\x8A\xE0\xB4\x9A\xE0\xB5\x8D\xE0\xB4\x9A\xE0\xB4\xBF"},
};
inline constexpr int kDictatedTextCount = static_cast<int>(std::size(kDictatedTexts));

/// What accessibility offers as the selection of a field that has one, and
/// of one whose selection is blank.
inline constexpr const char* kAxSelection = "  picked words ";
inline constexpr const char* kBlankAxSelection = " \n ";

/// Held modifier flags as the keyboard reports them.
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOption = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;

/// The parent asks for a paste; the fields also say what the world is like
/// while it runs.
struct PasteStep {
  int text = 0;  // index into kDictatedTexts; -1 leaves "text" out
  std::optional<bool> preserve;
  std::optional<std::int64_t> restoreDelayMs;
  enum class Target { kNone, kInactive, kActive } target = Target::kNone;
  bool secureInput = false;  // secure keyboard input is on
  bool secureField = false;  // a password field has focus
  bool trusted = true;       // the process is trusted for accessibility
  bool axOffSwitch = false;  // TAVU_TEST_SIMULATE_AX_OFF=1
  bool eventSourceFails = false;
  bool eventFailSwitch = false;  // TAVU_TEST_SIMULATE_CGEVENT_FAIL=1
  std::uint64_t heldFlags = 0;   // modifiers held from the start of the request ...
  std::int64_t heldMs = 0;       // ... for this long
  /// The user copies this while the paste waits for the modifiers (after the
  /// dictated text went on the clipboard).
  std::optional<Board> userCopyWhileWaiting;
};

/// The parent asks for the selected text.
struct ReadStep {
  std::optional<bool> allowFallback;
  enum class Focus { kNone, kNoSelection, kBlankSelection, kSelection, kSecureField } focus = Focus::kNone;
  bool secureInput = false;
  bool trusted = true;
  bool axOffSwitch = false;
  bool eventSourceFails = false;
  /// What the focused application does when it gets Command-C: puts these
  /// contents on the clipboard this long after the key press (it may be too
  /// slow for the helper's wait). Absent: it copies nothing.
  struct AppCopy {
    std::uint64_t afterUs;
    Board contents;
  };
  std::optional<AppCopy> app;
};

/// Another application (the user's own copy) writes the clipboard.
struct UserCopyStep {
  Board contents;
};

/// Time passes on the monotonic clock; restores and late copies due fall in.
struct AdvanceStep {
  std::uint64_t ms;
};

using Step = std::variant<PasteStep, ReadStep, UserCopyStep, AdvanceStep>;

/// How the session ends: a shutdown request (with a line after it that must
/// not be served), or the end of input.
enum class Ending { kShutdown, kEndOfInput };

struct Sequence {
  std::vector<Step> steps;
  Ending ending = Ending::kEndOfInput;
};

/// A reproducible random sequence for this seed.
Sequence generateSequence(std::uint64_t seed);

/// One line per step, numbered from 1, then the ending.
std::string describe(const Sequence& sequence);
std::string describe(const Board& board);

}  // namespace tavu::test::model
