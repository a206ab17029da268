// The shortcut that pastes, and the one that copies, by the kind of window
// that has focus: terminals never get Control-V or Control-C, and terminals
// that paste only the selection buffer get the text there, with the user's
// selection given back like the clipboard.
#include "paste/paste_chord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/paste_test_harness.h"

namespace tavu {
namespace {

using platform::FocusedWindowKind;
using test::PasteArgs;
using test::PasteSession;

constexpr std::uint16_t kKeyV = 9;
constexpr std::uint16_t kKeyInsert = 0x72;
constexpr std::uint64_t kCommand = platform::kFlagCommand;
constexpr std::uint64_t kShift = platform::kFlagShift;

struct Key {
  std::uint16_t key;
  std::uint64_t flags;
  bool operator==(const Key&) const = default;
};

std::vector<Key> keysPosted(const fake::FakePlatform& fake) {
  std::vector<Key> keys;
  for (const auto& posted : fake.posted) {
    if (posted.keyDown) keys.push_back({posted.virtualKey, posted.flags});
  }
  return keys;
}

TEST(PasteChord, ChosenByTheFocusedWindowUnlessTheRequestNamesOne) {
  struct Case {
    FocusedWindowKind kind;
    std::optional<std::string> chord;
    Key expected;
  };
  const Case cases[] = {
      {FocusedWindowKind::kStandard, std::nullopt, {kKeyV, kCommand}},
      {FocusedWindowKind::kTerminal, std::nullopt, {kKeyV, kCommand | kShift}},
      {FocusedWindowKind::kSelectionTerminal, std::nullopt, {kKeyInsert, kShift}},
      {FocusedWindowKind::kTerminal, "auto", {kKeyV, kCommand | kShift}},
      {FocusedWindowKind::kTerminal, "control-v", {kKeyV, kCommand}},
      {FocusedWindowKind::kStandard, "control-shift-v", {kKeyV, kCommand | kShift}},
      {FocusedWindowKind::kStandard, "shift-insert", {kKeyInsert, kShift}},
      {FocusedWindowKind::kSelectionTerminal, "control-shift-v", {kKeyV, kCommand | kShift}},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.fake.focusedKind = c.kind;
    s.paste(PasteArgs().pasteChord(c.chord));
    EXPECT_EQ(s.outcomes, std::vector<std::string>{"ok"}) << c.chord.value_or("absent");
    EXPECT_EQ(keysPosted(s.fake), std::vector<Key>{c.expected})
        << static_cast<int>(c.kind) << " " << c.chord.value_or("absent");
  }
}

TEST(PasteChord, UnknownChordIsRefusedBeforeAnythingIsTouched) {
  for (const char* name : {"ctrl-v", "Control-V", "", "shift-insert "}) {
    PasteSession s;
    s.userCopy("mine");
    s.fake.calls.clear();
    Response response = s.paste(PasteArgs().pasteChord(std::string(name)));
    EXPECT_EQ(s.outcomes, std::vector<std::string>{"invalid_paste_chord"}) << name;
    EXPECT_NE(response.find("error"), nullptr);
    EXPECT_EQ(s.fake.calls, std::vector<std::string>{}) << name;
    EXPECT_EQ(s.state.pasteEpoch, 0u);
    EXPECT_EQ(s.board(), "'mine'");
  }
}

// A terminal that pastes only the selection buffer, whose user had selected
// something of their own.
struct SelectionTerminalSession : PasteSession {
  SelectionTerminalSession() {
    fake.hasSelectionBuffer = true;
    fake.focusedKind = FocusedWindowKind::kSelectionTerminal;
    fake.selection.userCopyString("selected");
    userCopy("copied");
  }
  std::string selection() { return test::pasteboardText(fake.selection); }
};

TEST(PasteChord, SelectionBufferCarriesTheTextAndComesBackWithTheClipboard) {
  SelectionTerminalSession s;
  s.paste(PasteArgs().text("dictated"));
  EXPECT_EQ(s.selection(), "'dictated' T A D");
  EXPECT_EQ(s.board(), "'dictated' T A D");
  s.advanceMs(600);
  EXPECT_EQ(s.selection(), "'selected' T A");
  EXPECT_EQ(s.board(), "'copied' T A");
}

TEST(PasteChord, QuickPastesGiveTheUsersSelectionBackNotTheFirstText) {
  SelectionTerminalSession s;
  s.paste(PasteArgs().text("one"));
  s.advanceMs(200);
  s.paste(PasteArgs().text("two"));
  s.advanceMs(600);
  EXPECT_EQ(s.selection(), "'selected' T A");
  EXPECT_EQ(s.board(), "'copied' T A");
}

TEST(PasteChord, ASelectionMadeDuringTheDelayStays) {
  SelectionTerminalSession s;
  s.paste();
  s.advanceMs(100);
  s.fake.selection.userCopyString("newer");
  s.advanceMs(600);
  EXPECT_EQ(s.selection(), "'newer'");
  EXPECT_EQ(s.board(), "'copied' T A");
}

TEST(PasteChord, SelectionBufferOnTheFailurePaths) {
  {
    // Key events unavailable: both come back at once.
    SelectionTerminalSession s;
    s.fake.environment["TAVU_TEST_SIMULATE_CGEVENT_FAIL"] = "1";
    s.paste();
    EXPECT_EQ(s.outcomes, std::vector<std::string>{"cgevent_failed !copiedOnly"});
    EXPECT_EQ(s.selection(), "'selected' T A");
    EXPECT_EQ(s.board(), "'copied' T A");
  }
  {
    // Modifiers held: the text stays on both for the user to paste.
    SelectionTerminalSession s;
    test::holdModifiers(s, kShift, 2000);
    s.paste();
    EXPECT_EQ(s.outcomes, std::vector<std::string>{"modifiers_held copiedOnly"});
    s.advanceMs(3000);
    EXPECT_EQ(s.selection(), "'dictated' T A D");
    EXPECT_EQ(s.board(), "'dictated' T A D");
  }
  {
    // Not preserving: nothing is saved, the text stays on both.
    SelectionTerminalSession s;
    s.paste(PasteArgs().preserve(false));
    s.advanceMs(1000);
    EXPECT_EQ(s.selection(), "'dictated' T A D");
  }
}

TEST(PasteChord, StandardPasteLeavesTheSelectionBufferAlone) {
  SelectionTerminalSession s;
  s.fake.focusedKind = FocusedWindowKind::kStandard;
  s.paste();
  s.advanceMs(600);
  EXPECT_EQ(s.selection(), "'selected'");
  EXPECT_EQ(s.fake.selection.changeCount(), 1);
}

}  // namespace
}  // namespace tavu
