// Two helpers on one X display (two parent applications, or a restarted
// parent whose old helper is still finishing), with xclip as the user: the
// second pastes while the first still owes the user's clipboard back.
#include "tests/e2e/helper_session_fixture.h"

namespace tavu::test {
namespace {

const std::string kFirstText = "from the first helper";
const std::string kSecondText = "from the second helper";
// Long enough that the second paste surely lands inside it on a busy machine.
const std::string kFirstDelay = R"(,"restoreDelayMs":1500)";

TEST_F(HelperEndToEndTest, SecondHelperPastingDuringTheFirstsRestoreDelayLeavesTheUsersClipboard) {
  ASSERT_TRUE(copyText(kUserText));
  const std::map<std::string, ByteString> before = offered();
  auto first = startServer();
  auto second = startServer();

  EXPECT_EQ(paste(*first, kFirstText, kFirstDelay)["ok"], JsonValue(true));
  EXPECT_EQ(paste(*second, kSecondText)["ok"], JsonValue(true));
  EXPECT_TRUE(hasText(kSecondText)) << "the second paste's text is there for its shortcut";

  ASSERT_TRUE(within(kGenerousWait, [&] { return hasText(kUserText); })) << read("UTF8_STRING");
  const std::map<std::string, ByteString> after = offered();
  for (const auto& [target, data] : before) {
    ASSERT_EQ(after.count(target), 1u) << target;
    EXPECT_EQ(after.at(target), data) << target;
  }
  EXPECT_EQ(after.count("app.tavu.DictatedText"), 0u) << "a given-back clipboard is no dictation";
  shutDown(*first);
  shutDown(*second);
}

TEST_F(HelperEndToEndTest, CopyBetweenTwoHelpersPastesIsWhatStays) {
  ASSERT_TRUE(copyText(kUserText));
  auto first = startServer();
  auto second = startServer();

  EXPECT_EQ(paste(*first, kFirstText, kFirstDelay)["ok"], JsonValue(true));
  ASSERT_TRUE(copyText(kLaterCopy));
  EXPECT_EQ(paste(*second, kSecondText)["ok"], JsonValue(true));

  shutDown(*first);  // its restore has had its turn
  EXPECT_TRUE(within(kGenerousWait, [&] { return hasText(kLaterCopy); })) << read("UTF8_STRING");
  shutDown(*second);
}

}  // namespace
}  // namespace tavu::test
