// The copy-shortcut fallback of the selected-text reader on the fake platform:
// the key press, the bounded wait for the copy, the restore of the clipboard,
// and its meeting with a paste whose delayed restore is still pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "paste/paste_request.h"
#include "tests/unit/textread_fixture.h"

namespace tavu::test {
namespace {

constexpr std::uint64_t kMs = 1'000'000;

fake::FakePasteboard::Item imageItem() { return {{"public.png", platform::Bytes{0x89, 'P', 'N', 'G'}}}; }

// A session whose focused element offers no selection, so a read with the
// fallback allowed goes straight to Command-C.
struct FallbackSession : TextReadSession {
  FallbackSession() { fake.elements[fake::kSystemWideId].clear(); }
};

// The copy is scripted through the change-count reads: read 0 is the count
// before posting; poll k is read k. Copying after read k-1 makes poll k see it.
void copyBeforePoll(fake::FakePasteboard& board, int poll, std::vector<fake::FakePasteboard::Item> copy) {
  board.onChangeCountRead = [poll, copy = std::move(copy), reads = 0](fake::FakePasteboard& pb) mutable {
    if (reads++ == poll - 1) pb.userCopy(copy);
  };
}

int pollsMade(const TextReadSession& s) { return s.callsStartingWith("general.changeCount") - 1; }

TEST(CommandCFallback, CopyArrivesAfterSomePolls) {
  const std::string userBoard = "'mine' T A | public.png=\x89PNG T A";
  for (int poll : {1, 4, 10}) {
    FallbackSession s;
    s.fake.general.userCopy({textItem("mine"), imageItem()});
    copyBeforePoll(s.fake.general, poll, {textItem("  the selection ")});
    const std::uint64_t start = s.fake.nowNs;
    Response response = s.readSelected(true);
    EXPECT_EQ(outcomeOf(response), "ok") << poll;
    EXPECT_EQ(stringAt(response, "source"), "cmd_c") << poll;
    EXPECT_EQ(stringAt(response, "text"), "  the selection ") << poll;
    EXPECT_EQ(keysOf(response), "v id ok text source") << poll;
    EXPECT_EQ(pollsMade(s), poll) << "polling stops at the first change";
    EXPECT_EQ(s.fake.nowNs - start, (12 + 12 * static_cast<std::uint64_t>(poll)) * kMs) << poll;
    EXPECT_EQ(boardOf(s.fake.general), userBoard) << poll;
  }
}

TEST(CommandCFallback, CallOrder) {
  FallbackSession s;
  s.fake.general.userCopyString("mine");
  copyBeforePoll(s.fake.general, 2, {textItem("sel")});
  s.readSelected(true);
  auto start = std::find(s.fake.calls.begin(), s.fake.calls.end(), "copyAttributeValue 0 AXFocusedUIElement");
  ASSERT_NE(start, s.fake.calls.end());
  std::vector<std::string> fallbackCalls(start + 1, s.fake.calls.end());
  const std::vector<std::string> expected = {
      "general.pasteboardItems",
      "general.changeCount",
      "createEventSource",
      "createKeyboardEvent 8 down",
      "createKeyboardEvent 8 up",
      "setFlags 8 down 1048576",
      "setFlags 8 up 1048576",
      "postEvent 8 down",
      "sleep 12000",
      "postEvent 8 up",
      "sleep 12000",
      "general.changeCount",
      "sleep 12000",
      "general.changeCount",
      "general.stringForType",
      "general.clearContents",
      "general.writeObjects",
  };
  EXPECT_EQ(fallbackCalls, expected);
  ASSERT_EQ(s.fake.posted.size(), 2u);
  for (const auto& key : s.fake.posted) {
    EXPECT_EQ(key.virtualKey, 8);
    EXPECT_EQ(key.flags, 0x100000u);
  }
  EXPECT_EQ(s.fake.posted[1].atNs - s.fake.posted[0].atNs, 12 * kMs);
}

TEST(CommandCFallback, NothingUsableCopied) {
  struct Case {
    const char* name;
    std::vector<fake::FakePasteboard::Item> before;
    int poll;  // 0: the target never copies
    std::vector<fake::FakePasteboard::Item> copy;
    std::string boardAfter;
  };
  const Case cases[] = {
      {"never copies", {textItem("mine")}, 0, {}, "'mine' T A"},
      {"copies an image only", {textItem("mine")}, 3, {imageItem()}, "'mine' T A"},
      {"copies blank text", {textItem("mine")}, 1, {textItem(" \n ")}, "'mine' T A"},
      {"copies nothing at all", {textItem("mine")}, 1, {}, "'mine' T A"},
      {"empty before, never copies", {}, 0, {}, "(empty)"},
      {"item with only markers is dropped",
       {{{std::string(transientType), {}}}, textItem("mine")},
       0,
       {},
       "'mine' T A"},
  };
  for (const auto& c : cases) {
    FallbackSession s;
    s.fake.general.userCopy(c.before);
    if (c.poll > 0) copyBeforePoll(s.fake.general, c.poll, c.copy);
    const std::uint64_t start = s.fake.nowNs;
    Response response = s.readSelected(true);
    EXPECT_EQ(outcomeOf(response), "no_selection") << c.name;
    EXPECT_EQ(keysOf(response), "v id ok code text") << c.name;
    EXPECT_EQ(boardOf(s.fake.general), c.boardAfter) << c.name;
    if (c.poll == 0) {
      EXPECT_EQ(pollsMade(s), 10) << c.name;
      EXPECT_EQ(s.fake.nowNs - start, 132 * kMs) << c.name;
      EXPECT_EQ(s.callsStartingWith("general.stringForType"), 0) << c.name << ": nothing to read";
    }
    EXPECT_EQ(s.callsStartingWith("general.clearContents"), 1) << c.name << ": always restored";
  }
}

TEST(CommandCFallback, EmptyClipboardStaysEmpty) {
  FallbackSession s;
  copyBeforePoll(s.fake.general, 1, {textItem("copied")});
  Response response = s.readSelected(true);
  EXPECT_EQ(stringAt(response, "text"), "copied");
  EXPECT_EQ(boardOf(s.fake.general), "(empty)");
  EXPECT_EQ(s.callsStartingWith("general.writeObjects"), 0);
}

TEST(CommandCFallback, KeyEventsThatCannotBeMadeLeaveThePasteboardAlone) {
  struct Case {
    const char* name;
    bool failSource;
    int failKeyEvent;
  };
  const Case cases[] = {{"event source", true, 0}, {"key down", false, 1}, {"key up", false, 2}};
  for (const auto& c : cases) {
    FallbackSession s;
    s.fake.general.userCopyString("mine");
    s.fake.failEventSource = c.failSource;
    s.fake.failKeyEventNumber = c.failKeyEvent;
    const std::int64_t countBefore = s.fake.general.MemoryPasteboard::changeCount();
    Response response = s.readSelected(true);
    EXPECT_EQ(outcomeOf(response), "no_selection") << c.name;
    EXPECT_TRUE(s.fake.posted.empty()) << c.name;
    EXPECT_EQ(s.callsStartingWith("general.clearContents") + s.callsStartingWith("general.writeObjects"), 0)
        << c.name;
    EXPECT_EQ(s.fake.general.MemoryPasteboard::changeCount(), countBefore) << c.name;
    EXPECT_EQ(boardOf(s.fake.general), "'mine'") << c.name;
  }
}

TEST(CommandCFallback, NoFocusedElementStillCopies) {
  FallbackSession s;
  copyBeforePoll(s.fake.general, 1, {textItem("copied")});
  EXPECT_EQ(stringAt(s.readSelected(true), "text"), "copied");
  FallbackSession without;
  copyBeforePoll(without.fake.general, 1, {textItem("copied")});
  EXPECT_EQ(outcomeOf(without.readSelected(false)), "no_selection");
  EXPECT_FALSE(without.madeKeyEvents());
}

TEST(CommandCFallback, HoldsTheStateLockWhileItBorrowsThePasteboard) {
  FallbackSession s;
  bool lockedDuringPolls = false;
  s.fake.general.onChangeCountRead = [&](fake::FakePasteboard&) {
    std::thread probe([&] {
      if (s.state.lock.try_lock()) {
        s.state.lock.unlock();
      } else {
        lockedDuringPolls = true;
      }
    });
    probe.join();
  };
  s.readSelected(true);
  EXPECT_TRUE(lockedDuringPolls);
}

// --- Meeting a paste whose delayed restore is still pending.

struct PasteThenReadSession : FallbackSession {
  Response paste(std::optional<bool> preserve = std::nullopt) {
    HelperRequest request;
    request.v = 1;
    request.id = "p";
    request.op = "paste";
    request.text = "dictated";
    request.preserveClipboard = preserve;
    return handlePasteRequest(fake, request, state);
  }
};

TEST(CommandCFallback, PendingPasteRestoreStillBringsTheUserClipboardBack) {
  PasteThenReadSession s;
  s.fake.general.userCopyString("X");
  ASSERT_EQ(outcomeOf(s.paste()), "ok");
  ASSERT_EQ(boardOf(s.fake.general), "'dictated' T A D");
  s.fake.advance(100 * kMs);  // within the 600 ms restore delay

  copyBeforePoll(s.fake.general, 2, {textItem("the selection")});
  Response response = s.readSelected(true);
  s.fake.general.onChangeCountRead = nullptr;
  EXPECT_EQ(outcomeOf(response), "ok");
  EXPECT_EQ(stringAt(response, "source"), "cmd_c");
  EXPECT_EQ(stringAt(response, "text"), "the selection");
  EXPECT_EQ(boardOf(s.fake.general), "'dictated' T A D")
      << "the paste's text is back while its restore waits";

  s.fake.runAllTimers();
  EXPECT_EQ(boardOf(s.fake.general), "'X' T A") << "the user's clipboard came back";
  EXPECT_FALSE(s.state.savedSnapshot);
}

TEST(CommandCFallback, ANewerCopyByTheUserStillWinsOverAPendingRestore) {
  // The user copies Y after the fallback: the restore must leave Y alone.
  PasteThenReadSession after;
  after.fake.general.userCopyString("X");
  after.paste();
  copyBeforePoll(after.fake.general, 1, {textItem("sel")});
  after.readSelected(true);
  after.fake.general.onChangeCountRead = nullptr;
  after.fake.general.userCopyString("Y");
  after.fake.runAllTimers();
  EXPECT_EQ(boardOf(after.fake.general), "'Y'");

  // The user copied Y before the fallback: the fallback puts Y back, the
  // restore sees a newer copy than the paste and leaves Y.
  PasteThenReadSession before;
  before.fake.general.userCopyString("X");
  before.paste();
  before.fake.general.userCopyString("Y");
  copyBeforePoll(before.fake.general, 1, {textItem("sel")});
  before.readSelected(true);
  before.fake.general.onChangeCountRead = nullptr;
  before.fake.runAllTimers();
  EXPECT_EQ(boardOf(before.fake.general), "'Y' T A");
}

TEST(CommandCFallback, FailedKeyEventsDuringAPendingRestoreChangeNothing) {
  PasteThenReadSession s;
  s.fake.general.userCopyString("X");
  s.paste();
  const auto expected = s.state.lastDictatedChangeCount;
  s.fake.failEventSource = true;
  EXPECT_EQ(outcomeOf(s.readSelected(true)), "no_selection");
  EXPECT_EQ(s.state.lastDictatedChangeCount, expected);
  s.fake.runAllTimers();
  EXPECT_EQ(boardOf(s.fake.general), "'X' T A");
}

// Without a pending restore the fallback leaves the paste state alone.
TEST(CommandCFallback, NoPendingRestoreLeavesTheStateAlone) {
  PasteThenReadSession s;
  s.fake.general.userCopyString("X");
  ASSERT_EQ(outcomeOf(s.paste(false)), "ok");  // not preserving: nothing saved, nothing scheduled
  const auto lastCount = s.state.lastDictatedChangeCount;
  ASSERT_TRUE(lastCount);
  copyBeforePoll(s.fake.general, 1, {textItem("sel")});
  EXPECT_EQ(stringAt(s.readSelected(true), "text"), "sel");
  EXPECT_EQ(s.state.lastDictatedChangeCount, lastCount);
  EXPECT_FALSE(s.state.savedSnapshot);
  EXPECT_EQ(boardOf(s.fake.general), "'dictated' T A D");
}

}  // namespace
}  // namespace tavu::test
