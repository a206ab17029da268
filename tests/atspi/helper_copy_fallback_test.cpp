// Reading the selection of an application that exposes no accessibility:
// the helper copies it with a synthetic Control-C and gives the clipboard
// back as it was.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/atspi/gtk_window_process.h"
#include "tests/atspi/helper_client.h"
#include "tests/atspi/xclip_clipboard.h"

namespace tavu::test {
namespace {

constexpr std::string_view kReadSelected = "read-selected-text";
constexpr std::string_view kWithCopy = R"("allowCmdCFallback":true)";

TEST(HelperCopyFallback, CopiesTheSelectionAndPutsTheClipboardBack) {
  ASSERT_TRUE(haveXclip()) << "xclip is needed: scripts/install-deps.sh";
  GtkWindowProcess window(GtkWindowProcess::Options{"no-accessibility", false});
  ASSERT_TRUE(window.ready());
  HelperClient helper;
  ASSERT_TRUE(helper.ready()) << helper.lastLine();
  // "Hello 😀 world\nsecond line": code points 6 to 13.
  ASSERT_TRUE(window.select("view", 6, 13));
  const std::string selection = "😀 world";

  struct UserClipboard {
    const char* target;
    std::string bytes;
  };
  const UserClipboard clipboards[] = {
      {"application/x-tavu-user", std::string("\x00\x01 binary \xff\xfe", 12)},
      {"UTF8_STRING", "the user's text 👍🏽"},
  };
  for (const auto& user : clipboards) {
    ASSERT_TRUE(setClipboard(user.target, user.bytes)) << user.target;
    auto before = readClipboard();
    ASSERT_TRUE(before) << user.target;

    auto copied = helper.request(kReadSelected, kWithCopy);
    ASSERT_TRUE(copied) << user.target << ": " << helper.lastLine();
    EXPECT_EQ(boolField(*copied, "ok"), true) << user.target << ": " << helper.lastLine();
    EXPECT_EQ(stringField(*copied, "text"), selection) << user.target;
    EXPECT_EQ(stringField(*copied, "source"), "cmd_c") << user.target;
    EXPECT_EQ(copied->size(), 5u) << helper.lastLine();

    auto after = readClipboard();
    ASSERT_TRUE(after) << user.target;
    EXPECT_EQ(compareRestored(*before, *after), "") << user.target;

    auto refused = helper.request(kReadSelected);
    ASSERT_TRUE(refused) << helper.lastLine();
    EXPECT_EQ(boolField(*refused, "ok"), false);
    EXPECT_EQ(stringField(*refused, "code"), "no_selection") << helper.lastLine();
    EXPECT_EQ(stringField(*refused, "text"), "");
  }

  // Nothing accessible has focus: the context cannot be read at all.
  auto context = helper.request("read-cursor-context");
  ASSERT_TRUE(context) << helper.lastLine();
  EXPECT_EQ(stringField(*context, "code"), "no_focus") << helper.lastLine();

  auto ending = helper.finish();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.stderrText, "");
}

}  // namespace
}  // namespace tavu::test
