// The copy fallback in terminals: never Control-C, which would interrupt the
// program running there; the terminal's own copy shortcut, or the selection
// buffer of a terminal that copies by selecting.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/textread_fixture.h"

namespace tavu::test {
namespace {

using platform::FocusedWindowKind;

constexpr std::uint16_t kKeyC = 8;

std::vector<std::pair<std::uint16_t, std::uint64_t>> keysPosted(const fake::FakePlatform& fake) {
  std::vector<std::pair<std::uint16_t, std::uint64_t>> keys;
  for (const auto& posted : fake.posted) {
    if (posted.keyDown) keys.emplace_back(posted.virtualKey, posted.flags);
  }
  return keys;
}

// The copy fallback with nothing selected through accessibility.
struct TerminalCopySession : TextReadSession {
  TerminalCopySession() { fake.elements[fake::kSystemWideId].clear(); }
};

TEST(TerminalCopy, TerminalsGetTheirCopyShortcutNeverControlC) {
  TerminalCopySession s;
  s.fake.focusedKind = FocusedWindowKind::kTerminal;
  s.fake.general.onChangeCountRead = [reads = 0](fake::FakePasteboard& board) mutable {
    if (reads++ == 0) board.userCopyString("ls -l");
  };
  Response response = s.readSelected(true);
  EXPECT_EQ(stringAt(response, "text"), "ls -l");
  EXPECT_EQ(keysPosted(s.fake), (std::vector<std::pair<std::uint16_t, std::uint64_t>>{
                                    {kKeyC, platform::kFlagCommand | platform::kFlagShift}}));
}

TEST(TerminalCopy, SelectionTerminalsAreReadFromTheSelectionBufferTheyOwn) {
  for (bool owns : {true, false}) {
    TerminalCopySession s;
    s.fake.focusedKind = FocusedWindowKind::kSelectionTerminal;
    s.fake.hasSelectionBuffer = true;
    s.fake.focusedOwnsSelection = owns;
    s.fake.selection.userCopyString("echo hi");
    s.fake.general.userCopyString("mine");
    Response response = s.readSelected(true);
    EXPECT_EQ(outcomeOf(response), owns ? "ok" : "no_selection");
    if (owns) {
      EXPECT_EQ(stringAt(response, "text"), "echo hi");
    }
    EXPECT_TRUE(s.fake.posted.empty()) << "no key goes to the terminal";
    EXPECT_EQ(pasteboardText(s.fake.general), "'mine'");
  }
}

}  // namespace
}  // namespace tavu::test
