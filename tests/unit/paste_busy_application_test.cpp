// A focused application that is slow to say what its field is: the paste
// waits for the answer within its waiting time and never types into a field
// whose role could not be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/paste_test_harness.h"

namespace tavu {
namespace {

using platform::AXError;
using test::holdModifiers;
using test::PasteArgs;
using test::PasteSession;

constexpr int kFieldId = 5;

// The focused field answers "no answer in time" until `busyMs` have passed,
// then tells its role.
void focusBusyField(PasteSession& s, std::uint64_t busyMs, const std::string& role) {
  s.fake.elements[fake::kSystemWideId]["AXFocusedUIElement"] = {AXError::kSuccess,
                                                                fake::FakeElementId{kFieldId}};
  const std::uint64_t until = s.fake.nowNs + busyMs * 1'000'000;
  s.fake.beforeCopyAttribute = [until, role](fake::FakePlatform& fake) {
    bool busy = fake.nowNs < until;
    fake.elements[kFieldId]["AXRole"] = {busy ? AXError::kCannotComplete : AXError::kSuccess, role};
    fake.elements[kFieldId]["AXSubrole"] = {busy ? AXError::kCannotComplete : AXError::kNoValue, {}};
  };
}

TEST(PasteBusyApplication, WaitsForTheRoleAndNeverPastesBlind) {
  struct Case {
    const char* name;
    std::uint64_t busyMs;
    std::string role;
    std::string outcome;
    std::string board;
    std::size_t keysPosted;
  };
  const Case cases[] = {
      {"answers in time: an ordinary field", 300, "AXTextField", "ok", "'dictated' T A D", 2},
      {"answers in time: a password field", 300, "AXSecureTextField", "secure_input", "'user'", 0},
      {"never answers in time", 60'000, "AXTextField", "secure_input_unknown copiedOnly", "'dictated' T A D",
       0},
  };
  for (const auto& c : cases) {
    PasteSession s;
    s.userCopy("user");
    focusBusyField(s, c.busyMs, c.role);
    s.paste();
    EXPECT_EQ(s.outcomes.back(), c.outcome) << c.name;
    EXPECT_EQ(s.board(), c.board) << c.name;
    EXPECT_EQ(s.fake.posted.size(), c.keysPosted) << c.name;
    s.fake.runAllTimers();
    if (c.outcome != "ok") {
      EXPECT_EQ(s.board(), c.board) << c.name << ": nothing is restored";
    }
  }
}

TEST(PasteBusyApplication, UnreadableFieldCancelsAnEarlierRestoreAndLeavesTheText) {
  PasteSession s;
  s.userCopy("user");
  s.paste(PasteArgs().text("first"));
  s.advanceMs(100);
  focusBusyField(s, 60'000, "AXTextField");
  Response response = s.paste(PasteArgs().text("second"));
  EXPECT_EQ(std::get<std::string>(*response.find("error")), "Copied \u2014 press \u2318V to paste");
  s.fake.runAllTimers();
  EXPECT_EQ(s.board(), "'second' T A D");
  EXPECT_FALSE(s.state.savedSnapshot);
}

// What the busy application took is not waited again for held keys.
TEST(PasteBusyApplication, TheWaitForTheRoleComesOutOfTheModifierWait) {
  PasteSession s;
  focusBusyField(s, 1000, "AXTextField");
  holdModifiers(s, platform::kFlagShift, 60'000);
  const std::uint64_t start = s.fake.nowNs;
  s.paste();
  EXPECT_EQ(s.outcomes.back(), "modifiers_held copiedOnly");
  EXPECT_LT(s.fake.nowNs - start, 1'600'000'000u);
}

}  // namespace
}  // namespace tavu
