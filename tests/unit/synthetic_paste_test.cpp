// The keyboard side of a paste, seen through the paste request: activation,
// the modifier wait and the Command-V sequence.
#include "paste/synthetic_paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/paste_test_harness.h"

namespace tavu {
namespace {

using test::holdModifiers;
using test::PasteArgs;
using test::PasteSession;

TEST(SyntheticPaste, CommandVSequence) {
  PasteSession s;
  s.paste();
  std::vector<std::string> keyboard;
  for (const auto& call : s.fake.calls) {
    if (call.rfind("general.", 0) != 0 && call.rfind("copyAttribute", 0) != 0 &&
        call.rfind("createSystemWide", 0) != 0 && call.rfind("is", 0) != 0) {
      keyboard.push_back(call);
    }
  }
  const std::vector<std::string> expected = {
      "currentModifierFlags",
      "strayModifierHeld",
      "createEventSource",
      "createKeyboardEvent 9 down",
      "createKeyboardEvent 9 up",
      "setFlags 9 down 1048576",
      "setFlags 9 up 1048576",
      "postEvent 9 down",
      "sleep 12000",
      "postEvent 9 up",
      "dispatchAfter 600000000",
  };
  EXPECT_EQ(keyboard, expected);
  ASSERT_EQ(s.fake.posted.size(), 2u);
  EXPECT_EQ(s.fake.posted[0].flags, 0x100000u);
  EXPECT_EQ(s.fake.posted[1].flags, 0x100000u);
  EXPECT_EQ(s.fake.posted[1].atNs - s.fake.posted[0].atNs, 12'000'000u);
  EXPECT_EQ(s.fake.liveEvents, 0);
}

TEST(SyntheticPaste, WholeCallOrder) {
  PasteSession s;
  s.userCopy("user");
  s.fake.applications[77] = {"Editor", "org.example.editor", 77, false};
  s.paste(PasteArgs().targetPid(77));
  const std::vector<std::string> expected = {
      "isSecureEventInputEnabled",
      "isProcessTrusted",
      "createSystemWideElement",
      "copyAttributeValue 0 AXFocusedUIElement",
      "isProcessTrusted",
      "general.pasteboardItems",
      "runningApplication 77",
      "activateApplication 77",
      "sleep 40000",
      "general.clearContents",
      "general.writeObjects",
      "general.changeCount",
      "currentModifierFlags",
  };
  ASSERT_GE(s.fake.calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(s.fake.calls.begin(), s.fake.calls.begin() + expected.size()), expected);
}

TEST(SyntheticPaste, ActivationOnlyOfAnInactiveTarget) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> pid;
    std::optional<bool> activate;
    bool active;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> activates = {"runningApplication 77", "activateApplication 77",
                                              "sleep 40000"};
  const Case cases[] = {
      {"inactive target, activate absent", 77, std::nullopt, false, activates},
      {"inactive target, activate true", 77, true, false, activates},
      {"activate false", 77, false, false, {}},
      {"already active: no call, no pause", 77, std::nullopt, true, {"runningApplication 77"}},
      {"no such process", 78, std::nullopt, false, {"runningApplication 78"}},
      {"pid absent", std::nullopt, std::nullopt, false, {}},
      {"pid 0", 0, std::nullopt, false, {}},
      {"pid negative", -77, true, false, {}},
      {"pid 1 is used", 1, true, false, {"runningApplication 1"}},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.fake.applications[77] = {"Editor", std::nullopt, 77, c.active};
    s.paste(PasteArgs().targetPid(c.pid).activateTarget(c.activate));
    std::vector<std::string> seen;
    for (const auto& call : s.fake.calls) {
      if (call.rfind("runningApplication", 0) == 0 || call.rfind("activate", 0) == 0 ||
          call == "sleep 40000") {
        seen.push_back(call);
      }
    }
    EXPECT_EQ(seen, c.calls) << c.name;
    EXPECT_EQ(s.outcomes, std::vector<std::string>{"ok"}) << c.name;
  }
}

TEST(SyntheticPaste, ModifierWaitPollsEvery15msUpTo1500ms) {
  struct Case {
    std::uint64_t heldMs;
    std::string outcome;
    std::size_t reads;
  };
  const Case cases[] = {
      {0, "ok", 1},       // first check at once, no pause
      {14, "ok", 2},      //
      {1500, "ok", 101},  // released exactly at the limit: the read comes first
      {1501, "modifiers_held copiedOnly", 101},
      {2000, "modifiers_held copiedOnly", 101},
  };
  for (const auto& c : cases) {
    PasteSession s;
    holdModifiers(s, platform::kFlagShift | platform::kFlagCommand, c.heldMs);
    s.paste();
    EXPECT_EQ(s.outcomes.back(), c.outcome) << c.heldMs;
    std::size_t reads = 0, pauses = 0;
    for (const auto& call : s.fake.calls) {
      reads += call == "currentModifierFlags";
      pauses += call == "sleep 15000";
    }
    EXPECT_EQ(reads, c.reads) << c.heldMs;
    EXPECT_EQ(pauses, c.reads - 1) << c.heldMs;
  }
}

// A modifier the shortcut would carry but no flag shows (Super on X11) is
// waited for like Shift and ends in the held-modifier answer; Command alone,
// the shortcut's own modifier, does not delay.
TEST(SyntheticPaste, StrayModifierIsWaitedForLikeShift) {
  struct Case {
    const char* name;
    std::uint64_t flags;
    std::uint64_t strayMs;
    std::string outcome;
    std::size_t keysPosted;
  };
  const Case cases[] = {
      {"Command alone", platform::kFlagCommand, 0, "ok", 2},
      {"stray let go after 300 ms", 0, 300, "ok", 2},
      {"stray held on", 0, 2000, "modifiers_held copiedOnly", 0},
      {"stray with Command held on", platform::kFlagCommand, 2000, "modifiers_held copiedOnly", 0},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.userCopy("user");
    holdModifiers(s, c.flags, 5000);
    const std::uint64_t until = s.fake.nowNs + c.strayMs * 1'000'000;
    s.fake.strayModifier = [until](std::uint64_t now) { return now < until; };
    s.paste();
    EXPECT_EQ(s.outcomes.back(), c.outcome) << c.name;
    EXPECT_EQ(s.fake.posted.size(), c.keysPosted) << c.name;
    if (c.keysPosted == 0) {
      EXPECT_EQ(s.board(), "'dictated' T A D") << c.name;
    }
  }
}

}  // namespace
}  // namespace tavu
