#include "paste/paste_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/paste_test_harness.h"
#include "wire/json_line_writer.h"

namespace tavu {
namespace {

using test::holdModifiers;
using test::PasteArgs;
using test::PasteSession;

struct StateAfter {
  std::uint64_t pasteEpoch;
  bool savedSnapshot;
  bool lastDictatedChangeCount;
};

struct Expected {
  std::vector<std::string> outcomes;
  StateAfter state;        // right after the steps
  std::size_t pending;     // restores still scheduled after the steps
  std::string finalBoard;  // once every scheduled restore has run
  std::size_t keysPosted;
};

struct Scenario {
  const char* name;
  std::function<void(PasteSession&)> steps;
  Expected expected;
};

TEST(PasteRequest, ScenarioTable) {
  const std::string userMarked = "'user' T A";
  const Scenario scenarios[] = {
      {"preserving paste gives the clipboard back",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste();
       },
       {{"ok"}, {1, true, true}, 1, userMarked, 2}},
      {"two pastes 200 ms apart save the clipboard once",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(200);
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "ok"}, {2, true, true}, 2, userMarked, 4}},
      {"a user copy 100 ms after the paste wins",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste();
         s.advanceMs(100);
         s.userCopy("new");
       },
       {{"ok"}, {1, true, true}, 1, "'new'", 2}},
      {"a user copy between two pastes is what comes back",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(100);
         s.userCopy("between");
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "ok"}, {2, true, true}, 2, "'between' T A", 4}},
      {"empty clipboard comes back empty",
       [](PasteSession& s) { s.paste(); },
       {{"ok"}, {1, true, true}, 1, "", 2}},
      {"after the restore ran, the next paste saves afresh",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(1000);
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "ok"}, {2, true, true}, 1, userMarked, 4}},
      {"secure field: nothing changes",
       [](PasteSession& s) {
         s.fake.secureInput = true;
         s.userCopy("user");
         s.paste();
       },
       {{"secure_input"}, {0, false, false}, 0, "'user'", 0}},
      {"secure field leaves an earlier restore in force",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(100);
         s.fake.secureInput = true;
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "secure_input"}, {1, true, true}, 1, userMarked, 2}},
      {"secure input wins over missing trust",
       [](PasteSession& s) {
         s.fake.secureInput = true;
         s.fake.trusted = false;
         s.paste();
       },
       {{"secure_input"}, {0, false, false}, 0, "", 0}},
      {"not trusted: the text stays, marked",
       [](PasteSession& s) {
         s.fake.trusted = false;
         s.userCopy("user");
         s.paste();
       },
       {{"accessibility_missing copiedOnly"}, {1, false, false}, 0, "'dictated' T A D", 0}},
      {"AX-off switch counts as not trusted",
       [](PasteSession& s) {
         s.fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
         s.userCopy("user");
         s.paste();
       },
       {{"accessibility_missing copiedOnly"}, {1, false, false}, 0, "'dictated' T A D", 0}},
      {"not trusted silences an earlier pending restore",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(100);
         s.fake.trusted = false;
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "accessibility_missing copiedOnly"}, {2, false, false}, 1, "'second' T A D", 2}},
      {"Shift held for 2 s: the text stays, no keys",
       [](PasteSession& s) {
         s.userCopy("user");
         holdModifiers(s, platform::kFlagShift, 2000);
         s.paste();
       },
       {{"modifiers_held copiedOnly"}, {1, false, false}, 0, "'dictated' T A D", 0}},
      {"Command alone does not hold the paste back",
       [](PasteSession& s) {
         s.userCopy("user");
         holdModifiers(s, platform::kFlagCommand | platform::kFlagSecondaryFn, 60'000);
         s.paste();
       },
       {{"ok"}, {1, true, true}, 1, userMarked, 2}},
      {"key events fail, preserve on: clipboard back at once",
       [](PasteSession& s) {
         s.fake.environment["TAVU_TEST_SIMULATE_CGEVENT_FAIL"] = "1";
         s.userCopy("user");
         s.paste();
       },
       {{"cgevent_failed !copiedOnly"}, {1, false, false}, 0, userMarked, 0}},
      {"key events fail, preserve off: the text stays",
       [](PasteSession& s) {
         s.fake.environment["TAVU_TEST_SIMULATE_CGEVENT_FAIL"] = "1";
         s.userCopy("user");
         s.paste(PasteArgs().preserve(false));
       },
       {{"cgevent_failed copiedOnly"}, {1, false, false}, 0, "'dictated' T A D", 0}},
      {"switch value other than 1 is ignored",
       [](PasteSession& s) {
         s.fake.environment["TAVU_TEST_SIMULATE_CGEVENT_FAIL"] = "true";
         s.userCopy("user");
         s.paste();
       },
       {{"ok"}, {1, true, true}, 1, userMarked, 2}},
      {"no event source, preserve on",
       [](PasteSession& s) {
         s.fake.failEventSource = true;
         s.userCopy("user");
         s.paste();
       },
       {{"cgevent_failed !copiedOnly"}, {1, false, false}, 0, userMarked, 0}},
      {"no key-up event, preserve on",
       [](PasteSession& s) {
         s.fake.failKeyEventNumber = 2;
         s.userCopy("user");
         s.paste();
       },
       {{"cgevent_failed !copiedOnly"}, {1, false, false}, 0, userMarked, 0}},
      {"key events fail after the user copied while the paste waited: the copy stays",
       [](PasteSession& s) {
         s.userCopy("user");
         s.fake.failEventSource = true;
         s.fake.modifierFlags = [&s, copied = false](std::uint64_t) mutable {
           if (!copied) s.userCopy("newer");
           copied = true;
           return std::uint64_t{0};
         };
         s.paste();
       },
       {{"cgevent_failed !copiedOnly"}, {1, false, false}, 0, "'newer'", 0}},
      {"key events fail on a second paste: the first paste's clipboard comes back",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(100);
         s.fake.failKeyEventNumber = 3;
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "cgevent_failed !copiedOnly"}, {2, false, false}, 1, userMarked, 2}},
      {"a non-preserving paste cancels a pending restore",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(100);
         s.paste(PasteArgs().text("second").preserve(false));
       },
       {{"ok", "ok"}, {2, false, true}, 1, "'second' T A D", 4}},
      {"a preserving paste after a non-preserving one brings back the earlier text",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first").preserve(false));
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "ok"}, {2, true, true}, 1, "'first' T A", 4}},
      {"absent text: an empty string is pasted",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text(std::nullopt).preserve(false));
       },
       {{"ok"}, {1, false, true}, 0, "'' T A D", 2}},
      {"text is put in normalisation form C",
       [](PasteSession& s) { s.paste(PasteArgs().text("Cafe\u0301 \u0D15\u0D46\u0D3E").preserve(false)); },
       {{"ok"}, {1, false, true}, 0, "'Caf\u00e9 \u0D15\u0D4A' T A D", 2}},
      {"clipboard not readable in full: untouched, nothing pasted",
       [](PasteSession& s) {
         s.userCopy("user");
         s.fake.general.incompleteItems = true;
         s.paste();
       },
       {{"clipboard_unsaved !copiedOnly"}, {0, false, false}, 0, "'user'", 0}},
      {"clipboard not readable in full while an earlier restore waits: that restore stays in force",
       [](PasteSession& s) {
         s.userCopy("user");
         s.paste(PasteArgs().text("first"));
         s.advanceMs(100);
         s.userCopy("huge");
         s.fake.general.incompleteItems = true;
         s.paste(PasteArgs().text("second"));
       },
       {{"ok", "clipboard_unsaved !copiedOnly"}, {1, true, true}, 1, "'huge'", 2}},
      {"clipboard not readable in full, preserve off: pasted all the same",
       [](PasteSession& s) {
         s.userCopy("user");
         s.fake.general.incompleteItems = true;
         s.paste(PasteArgs().preserve(false));
       },
       {{"ok"}, {1, false, true}, 0, "'dictated' T A D", 2}},
      {"epoch wraps and the restore still acts",
       [](PasteSession& s) {
         s.state.pasteEpoch = std::numeric_limits<std::uint64_t>::max();
         s.userCopy("user");
         s.paste();
       },
       {{"ok"}, {0, true, true}, 1, userMarked, 2}},
  };
  for (const auto& scenario : scenarios) {
    PasteSession s;
    scenario.steps(s);
    const Expected& e = scenario.expected;
    EXPECT_EQ(s.outcomes, e.outcomes) << scenario.name;
    EXPECT_EQ(s.state.pasteEpoch, e.state.pasteEpoch) << scenario.name;
    EXPECT_EQ(s.state.savedSnapshot.has_value(), e.state.savedSnapshot) << scenario.name;
    EXPECT_EQ(s.state.lastDictatedChangeCount.has_value(), e.state.lastDictatedChangeCount) << scenario.name;
    EXPECT_EQ(s.fake.pendingTimers(), e.pending) << scenario.name;
    s.fake.runAllTimers();
    EXPECT_EQ(s.board(), e.finalBoard) << scenario.name;
    EXPECT_EQ(s.fake.posted.size(), e.keysPosted) << scenario.name;
    EXPECT_EQ(s.fake.liveEvents, 0) << scenario.name;
    EXPECT_EQ(s.fake.liveElements, 0) << scenario.name;
  }
}

TEST(PasteRequest, FiveResponsesWithAllTheirKeys) {
  const std::string secureMessage =
      "Focused field is a secure password input \u2014 automatic paste skipped.";
  const std::string axMessage =
      "Accessibility permission not granted \u2014 please enable HeyTavu in System Settings \u2192 Privacy & "
      "Security \u2192 Accessibility.";
  struct Case {
    std::function<void(PasteSession&)> setup;
    bool preserve;
    std::string line;
  };
  const Case cases[] = {
      {[](PasteSession&) {}, true, R"({"v":1,"id":"p1","ok":true,"changeCount":2})"},
      {[](PasteSession& s) { s.fake.secureInput = true; }, true,
       R"({"v":1,"id":"p1","ok":false,"code":"secure_input","error":")" + secureMessage + "\"}"},
      {[](PasteSession& s) { s.fake.trusted = false; }, true,
       R"({"v":1,"id":"p1","ok":false,"code":"accessibility_missing","error":")" + axMessage +
           R"(","copiedOnly":true})"},
      {[](PasteSession& s) { s.fake.modifierFlags = [](std::uint64_t) { return platform::kFlagOption; }; },
       true,
       "{\"v\":1,\"id\":\"p1\",\"ok\":false,\"code\":\"modifiers_held\",\"error\":\"Copied \u2014 press "
       "\u2318V to "
       "paste\",\"copiedOnly\":true}"},
      {[](PasteSession& s) { s.fake.failEventSource = true; }, true,
       "{\"v\":1,\"id\":\"p1\",\"ok\":false,\"code\":\"cgevent_failed\",\"error\":\"Copied \u2014 press "
       "\u2318V\",\"copiedOnly\":false}"},
      {[](PasteSession& s) { s.fake.failEventSource = true; }, false,
       "{\"v\":1,\"id\":\"p1\",\"ok\":false,\"code\":\"cgevent_failed\",\"error\":\"Copied \u2014 press "
       "\u2318V\",\"copiedOnly\":true}"},
      {[](PasteSession& s) { s.fake.general.incompleteItems = true; }, true,
       "{\"v\":1,\"id\":\"p1\",\"ok\":false,\"code\":\"clipboard_unsaved\",\"error\":\"Your clipboard "
       "could not be saved \u2014 paste skipped to keep it.\",\"copiedOnly\":false}"},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.userCopy("user");
    c.setup(s);
    EXPECT_EQ(serializeResponse(s.paste(PasteArgs().preserve(c.preserve))), c.line);
  }
}

TEST(PasteRequest, ChangeCountIsTheOneRightAfterTheWrite) {
  PasteSession s;
  s.userCopy("user");
  s.userCopy("again");
  // A change made while the paste waits for the modifiers must not show.
  holdModifiers(s, platform::kFlagControl, 30);
  Response response = s.paste();
  std::int64_t afterWrite = std::get<std::int64_t>(*response.find("changeCount"));
  EXPECT_EQ(afterWrite, s.state.lastDictatedChangeCount.value());
  EXPECT_EQ(afterWrite, s.fake.general.MemoryPasteboard::changeCount());
  s.paste();
  EXPECT_GT(s.state.lastDictatedChangeCount.value(), afterWrite);
}

TEST(PasteRequest, RestoreDelayIsClamped) {
  struct Case {
    std::optional<std::int64_t> requested;
    std::string scheduled;
  };
  const Case cases[] = {
      {std::nullopt, "dispatchAfter 600000000"},
      {-5, "dispatchAfter 0"},
      {0, "dispatchAfter 0"},
      {300, "dispatchAfter 300000000"},
      {5000, "dispatchAfter 5000000000"},
      {9999, "dispatchAfter 5000000000"},
      {std::numeric_limits<std::int64_t>::min(), "dispatchAfter 0"},
      {std::numeric_limits<std::int64_t>::max(), "dispatchAfter 5000000000"},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.paste(PasteArgs().restoreDelayMs(c.requested));
    EXPECT_EQ(s.fake.calls.back(), c.scheduled);
    // Measured from the key-up.
    EXPECT_EQ(s.fake.posted.back().atNs, s.fake.nowNs);
  }
}

TEST(PasteRequest, RestoreRunsAtItsDeadlineNotBefore) {
  PasteSession s;
  s.userCopy("user");
  s.paste(PasteArgs().restoreDelayMs(300));
  s.fake.advance(300'000'000 - 1);
  EXPECT_EQ(s.board(), "'dictated' T A D");
  s.fake.advance(1);
  EXPECT_EQ(s.board(), "'user' T A");
  EXPECT_FALSE(s.state.savedSnapshot);
  EXPECT_FALSE(s.state.lastDictatedChangeCount);
}

TEST(PasteRequest, RestoreThatFindsANewCopyStillForgetsTheSavedClipboard) {
  PasteSession s;
  s.userCopy("user");
  s.paste();
  s.userCopy("new");
  s.fake.runAllTimers();
  EXPECT_EQ(s.board(), "'new'");
  EXPECT_FALSE(s.state.savedSnapshot);
  EXPECT_FALSE(s.state.lastDictatedChangeCount);
}

// Whether another thread finds the lock taken.
bool lockedElsewhere(std::mutex& lock) {
  bool locked = false;
  std::thread([&] {
    if (lock.try_lock()) {
      lock.unlock();
    } else {
      locked = true;
    }
  }).join();
  return locked;
}

TEST(PasteRequest, LockHeldForTheSnapshotDecisionAndTheWholeRestoreOnly) {
  struct Case {
    const char* name;
    std::function<void(PasteSession&)> setup;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"success and delayed restore",
       [](PasteSession&) {},
       {"pasteboardItems locked", "clearContents free", "writeObjects free", "changeCount free",
        "changeCount locked", "changeCount locked", "clearContents locked", "writeObjects locked"}},
      {"key events fail: immediate restore outside the lock",
       [](PasteSession& s) { s.fake.failEventSource = true; },
       {"pasteboardItems locked", "clearContents free", "writeObjects free", "changeCount free",
        "changeCount free", "clearContents free", "writeObjects free"}},
      {"not trusted",
       [](PasteSession& s) { s.fake.trusted = false; },
       {"clearContents free", "writeObjects free", "changeCount free"}},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.userCopy("user");
    c.setup(s);
    std::vector<std::string> seen;
    s.fake.general.onCall = [&](fake::FakePasteboard&, std::string_view call) {
      seen.push_back(std::string(call) + (lockedElsewhere(s.state.lock) ? " locked" : " free"));
    };
    bool lockedWhileWaiting = false;
    s.fake.modifierFlags = [&](std::uint64_t) {
      lockedWhileWaiting = lockedWhileWaiting || lockedElsewhere(s.state.lock);
      return std::uint64_t{0};
    };
    s.paste();
    s.fake.runAllTimers();
    EXPECT_EQ(seen, c.calls) << c.name;
    EXPECT_FALSE(lockedWhileWaiting) << c.name;
    EXPECT_FALSE(lockedElsewhere(s.state.lock)) << c.name;
  }
}

}  // namespace
}  // namespace tavu
