// A stopped application with focus: the helper answers every request within
// a bound, keeps serving, and reads again once the application runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"
#include "tests/atspi/helper_client.h"
#include "tests/atspi/xclip_clipboard.h"

namespace tavu::test {
namespace {

constexpr std::string_view kReadSelected = "read-selected-text";
constexpr std::string_view kReadContext = "read-cursor-context";
// Generous: the helper bounds its own calls far below this.
constexpr std::chrono::seconds kAnswerBound{5};

TEST(HelperStoppedApplication, AnswersInTimeKeepsServingAndRecovers) {
  ASSERT_TRUE(haveXclip()) << "xclip is needed: scripts/install-deps.sh";
  GtkWindowProcess window;
  ASSERT_TRUE(window.ready());
  HelperClient helper;
  ASSERT_TRUE(helper.ready()) << helper.lastLine();
  ASSERT_TRUE(window.select("view", 0, 5));
  auto readsHello = [&] {
    auto response = helper.request(kReadSelected);
    return response && stringField(*response, "text") == "Hello" && stringField(*response, "source") == "ax";
  };
  ASSERT_TRUE(eventually(readsHello)) << helper.lastLine();
  ASSERT_TRUE(setClipboard("application/x-tavu-user", "the user's data"));
  auto before = readClipboard();
  ASSERT_TRUE(before);

  window.stop();
  const std::pair<std::string_view, std::string_view> requests[] = {
      {kReadSelected, ""}, {kReadSelected, R"("allowCmdCFallback":true)"},
      {kReadContext, ""},  {kReadSelected, ""},
      {kReadContext, ""},  {"frontmost", ""}};
  for (auto [op, fields] : requests) {
    EXPECT_TRUE(helper.request(op, fields, kAnswerBound)) << op << " " << fields << " got no answer in time";
  }
  auto ping = helper.request("ping", "", kAnswerBound);
  ASSERT_TRUE(ping);
  EXPECT_EQ(boolField(*ping, "ok"), true);

  window.resume();
  // The window answers only after it has handled the input queued meanwhile.
  ASSERT_EQ(window.text("view"), "Hello 😀 world\nsecond line");
  EXPECT_TRUE(readsHello()) << helper.lastLine();
  auto context = helper.request(kReadContext);
  ASSERT_TRUE(context);
  EXPECT_EQ(stringField(*context, "text"), "Hello 😀 world\nsecond line") << helper.lastLine();

  // The copy shortcut that reached the window late could not take the
  // clipboard from the restore made before it.
  auto after = readClipboard();
  ASSERT_TRUE(after);
  EXPECT_EQ(compareRestored(*before, *after), "");

  auto ending = helper.finish();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.stderrText, "");
}

}  // namespace
}  // namespace tavu::test
