// Two helpers on one desktop (two parent applications, or a restarted parent
// whose old helper is still finishing): each with its own state, both on the
// same clipboard. However their pastes and restores interleave, the user's
// clipboard must end as the user left it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/paste_test_harness.h"
#include "textread/command_c_fallback.h"

namespace tavu {
namespace {

using test::PasteArgs;
using test::PasteSession;

// Helper A is the session's own; B and C share its desktop and clock.
struct TwoHelpers : PasteSession {
  HelperState b;
  HelperState c;

  void pasteA(const std::string& text, PasteArgs args = {}) { paste(args.text(text)); }
  void pasteAs(HelperState& helper, const std::string& text, PasteArgs args = {}) {
    outcomes.push_back(
        test::pasteOutcomeOf(handlePasteRequest(fake, test::pasteRequest(args.text(text), text), helper)));
  }
  void pasteB(const std::string& text, PasteArgs args = {}) { pasteAs(b, text, std::move(args)); }
};

const std::string kUserBack = "'user' T A";

struct Case {
  const char* name;
  std::function<void(TwoHelpers&)> steps;
  std::string finalBoard;  // once every restore has run
};

TEST(TwoHelpers, TheUsersClipboardEndsAsTheUserLeftIt) {
  const Case cases[] = {
      {"B pastes during A's restore delay",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.pasteB("b");
       },
       kUserBack},
      {"B pastes twice in quick succession during A's delay",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.pasteB("b1");
         s.advanceMs(200);
         s.pasteB("b2");
       },
       kUserBack},
      {"A pastes again over B's text",
       [](TwoHelpers& s) {
         s.pasteA("a1");
         s.advanceMs(200);
         s.pasteB("b");
         s.advanceMs(200);
         s.pasteA("a2");
       },
       kUserBack},
      {"B pastes after A waited once already",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.pasteB("b1");
         s.advanceMs(1500);
         s.pasteB("b2");
       },
       kUserBack},
      {"three helpers in turn",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(100);
         s.pasteB("b");
         s.advanceMs(100);
         s.pasteAs(s.c, "c");
       },
       kUserBack},
      {"B's key events fail over A's text",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.fake.failEventSource = true;
         s.pasteB("b");
         s.fake.failEventSource = false;
       },
       kUserBack},
      {"B's copy shortcut borrows the clipboard during A's delay",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         copySelectionWithCommandC(s.fake, s.b);
       },
       kUserBack},
      {"A's restore ran before B pasted: B saves what A gave back",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(1000);
         s.pasteB("b");
       },
       kUserBack},
      {"a user copy between A's and B's pastes stays",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(100);
         s.userCopy("between");
         s.advanceMs(100);
         s.pasteB("b");
       },
       "'between' T A"},
      {"a user copy between them stays, B restoring last",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(100);
         s.userCopy("between");
         s.pasteB("b", PasteArgs().restoreDelayMs(5000));
         s.advanceMs(100);
         s.pasteAs(s.c, "c");
       },
       "'between' T A"},
      {"a user copy after B's paste stays",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.pasteB("b");
         s.advanceMs(100);
         s.userCopy("later");
       },
       "'later'"},
      {"a user copy while A waits for B's text to settle stays",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.pasteB("b");
         s.advanceMs(1500);
         s.userCopy("later");
       },
       "'later'"},
      {"B asked not to preserve: its text stays, as after one helper's",
       [](TwoHelpers& s) {
         s.pasteA("a");
         s.advanceMs(200);
         s.pasteB("b", PasteArgs().preserve(false));
       },
       "'b' T A D"},
  };
  for (const Case& c : cases) {
    TwoHelpers s;
    s.userCopy("user");
    c.steps(s);
    s.fake.runAllTimers();
    EXPECT_EQ(s.board(), c.finalBoard) << c.name;
    EXPECT_EQ(s.fake.pendingTimers(), 0u) << c.name;
  }
}

TEST(TwoHelpers, AnotherHelpersTextStaysUntilItHasSatUnchanged) {
  TwoHelpers s;
  s.userCopy("user");
  s.pasteA("a", PasteArgs().restoreDelayMs(0));
  s.pasteB("b");
  EXPECT_EQ(s.outcomes, (std::vector<std::string>{"ok", "ok"}));
  // B may still be waiting for held keys before its paste shortcut: its text
  // outlives that wait, even though A's own delay was nothing.
  s.advanceMs(2000);
  EXPECT_EQ(s.board(), "'b' T A D");
  s.advanceMs(200);
  EXPECT_EQ(s.board(), kUserBack);
}

TEST(TwoHelpers, ARestoreWaitsOnlySoOftenForOtherHelpers) {
  TwoHelpers s;
  s.userCopy("user");
  s.pasteA("a");
  // B pastes over and over, never letting its text settle.
  for (int i = 0; i < 10; ++i) {
    s.advanceMs(300);
    s.pasteB("b" + std::to_string(i));
    s.advanceMs(1700);
  }
  s.fake.runAllTimers();
  EXPECT_EQ(s.fake.pendingTimers(), 0u);
  EXPECT_FALSE(s.state.savedSnapshot.has_value()) << "A gave up and forgot the clipboard";
  EXPECT_EQ(s.board(), "'b9' T A D");
}

TEST(TwoHelpers, TheSelectionBufferComesBackToo) {
  TwoHelpers s;
  s.fake.hasSelectionBuffer = true;
  s.fake.focusedKind = platform::FocusedWindowKind::kSelectionTerminal;
  s.fake.selection.userCopyString("selected");
  s.userCopy("copied");
  s.pasteA("a");
  s.advanceMs(200);
  s.pasteB("b");
  EXPECT_EQ(test::pasteboardText(s.fake.selection), "'b' T A D");
  s.fake.runAllTimers();
  EXPECT_EQ(test::pasteboardText(s.fake.selection), "'selected' T A");
  EXPECT_EQ(s.board(), "'copied' T A");
}

}  // namespace
}  // namespace tavu
