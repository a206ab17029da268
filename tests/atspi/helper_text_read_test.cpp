// The text readers and the password-field refusals through the built helper
// on the X11 backend, against a real GTK 3 window over AT-SPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"
#include "tests/atspi/helper_client.h"
#include "tests/atspi/helper_test_text.h"
#include "tests/atspi/xclip_clipboard.h"

namespace tavu::test {
namespace {

constexpr std::string_view kReadSelected = "read-selected-text";
constexpr std::string_view kReadContext = "read-cursor-context";
constexpr std::string_view kWithCopy = R"("allowCmdCFallback":true)";

class HelperTextReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.ready());
    ASSERT_TRUE(helper_.ready()) << helper_.lastLine();
    // The window joins the accessibility bus in its own time.
    ASSERT_TRUE(eventually([&] {
      auto response = helper_.request(kReadContext);
      return response && boolField(*response, "ok") == true;
    })) << helper_.lastLine();
  }

  void TearDown() override {
    auto ending = helper_.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.stderrText, "");
  }

  GtkWindowProcess window_{GtkWindowProcess::Options{.scrolled = true}};
  HelperClient helper_;
};

TEST_F(HelperTextReadTest, SelectionComesFromAccessibility) {
  const std::string spaced = "  two words  ";
  const std::string emoji = "😀👍🏽 family 👨‍👩‍👧";
  const std::string blank = "\n \t\n";
  ASSERT_TRUE(window_.setText("view", spaced + emoji + blank + "end"));
  const int emojiStart = codePoints(spaced);
  const int blankStart = emojiStart + codePoints(emoji);
  struct Case {
    const char* name;
    int start, end;
    std::string_view fields;
    std::string text;  // "" when the answer is "no_selection"
  };
  const Case cases[] = {
      {"spaces around kept", 0, emojiStart, "", spaced},
      {"emoji sequences", emojiStart, blankStart, "", emoji},
      {"accessibility before copying", emojiStart, blankStart, kWithCopy, emoji},
      {"only white space", blankStart, blankStart + codePoints(blank), "", ""},
      {"only white space, copied", blankStart, blankStart + codePoints(blank), kWithCopy, ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(window_.select("view", c.start, c.end)) << c.name;
    auto response = helper_.request(kReadSelected, c.fields);
    ASSERT_TRUE(response) << c.name << ": " << helper_.lastLine();
    EXPECT_EQ(response->size(), 5u) << c.name << ": " << helper_.lastLine();
    EXPECT_EQ(stringField(*response, "text"), c.text) << c.name;
    if (c.text.empty()) {
      EXPECT_EQ(boolField(*response, "ok"), false) << c.name;
      EXPECT_EQ(stringField(*response, "code"), "no_selection") << c.name;
    } else {
      EXPECT_EQ(boolField(*response, "ok"), true) << c.name;
      EXPECT_EQ(stringField(*response, "source"), "ax") << c.name;
    }
  }
}

TEST_F(HelperTextReadTest, CursorContextIsTheUtf16WindowAroundTheCaret) {
  // Six code points in seven UTF-16 units: the window's ends, 800 units from
  // the caret, land on every place of the pattern, inside the emoji too.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "abcde😀";
  ASSERT_TRUE(window_.setText("view", text));
  struct Case {
    const char* name;
    int start, end;  // code points; the caret when equal, else a selection
    WindowCut cut;   // which end of the window falls inside an emoji
  };
  const Case cases[] = {
      {"both ends between characters", 900, 900, WindowCut::kNone},
      {"start inside an emoji", 901, 901, WindowCut::kStart},
      {"end inside an emoji", 604, 604, WindowCut::kEnd},
      {"caret near the start", 50, 50, WindowCut::kNone},
      {"caret at the end", 1800, 1800, WindowCut::kNone},
      {"a selection counts from its start", 1000, 1010, WindowCut::kEnd},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.start == c.end ? window_.caret("view", c.start) : window_.select("view", c.start, c.end))
        << c.name;
    const CursorWindow expected = cursorWindow(text, c.start, 800);
    ASSERT_EQ(expected.cut, c.cut) << c.name << ": the case does not test what it says";
    auto response = helper_.request(kReadContext);
    ASSERT_TRUE(response) << c.name << ": " << helper_.lastLine();
    EXPECT_EQ(boolField(*response, "ok"), true) << c.name << ": " << helper_.lastLine();
    EXPECT_EQ(response->size(), 4u) << c.name << ": " << helper_.lastLine();
    EXPECT_EQ(firstDifference(stringField(*response, "text"), expected.text), "") << c.name;
  }
}

// The helper reads only the text near the caret; the window must be the one
// cut from the whole text, wherever the piece's and the window's ends fall.
TEST_F(HelperTextReadTest, CursorContextOfTrickyDocuments) {
  std::string emoji, marks, joined, large;
  for (int i = 0; i < 1000; ++i) emoji += "😀";
  for (int i = 0; i < 500; ++i) marks += "ae\u0301\u0302";
  for (int i = 0; i < 200; ++i) joined += "👨‍👩‍👧 🇫🇮x";
  // A megabyte: a piece read at the wrong place would show.
  for (int i = 0; large.size() < 1'000'000; ++i) {
    large += "line " + std::to_string(i) + " 😀 é and some more words to make a long line of text\n";
  }
  struct Case {
    const char* name;
    const std::string& text;
    std::vector<int> carets;  // code points
  };
  const int emojiEnd = codePoints(emoji), marksEnd = codePoints(marks), joinedEnd = codePoints(joined);
  const int largeEnd = codePoints(large);
  const std::string one = "x", pair = "😀";
  const Case cases[] = {
      {"only emoji", emoji, {0, 1, 399, 400, 401, 500, 599, 600, 601, emojiEnd - 1, emojiEnd}},
      {"combining marks", marks, {0, 799, 800, 801, 1000, marksEnd}},
      {"joined sequences and flags", joined, {0, 333, 800, 801, joinedEnd}},
      {"one character", one, {0, 1}},
      {"one emoji", pair, {0, 1}},
      {"a megabyte", large, {0, 17, largeEnd / 2, largeEnd / 2 + 1, largeEnd - 801, largeEnd}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(window_.setText("view", c.text)) << c.name;
    for (int caret : c.carets) {
      ASSERT_TRUE(window_.caret("view", caret)) << c.name;
      auto response = helper_.request(kReadContext);
      ASSERT_TRUE(response) << c.name << ": " << helper_.lastLine();
      EXPECT_EQ(boolField(*response, "ok"), true) << c.name << " at " << caret;
      EXPECT_EQ(firstDifference(stringField(*response, "text"), cursorWindow(c.text, caret, 800).text), "")
          << c.name << " at " << caret;
    }
  }
  ASSERT_TRUE(window_.setText("view", ""));
  auto empty = helper_.request(kReadContext);
  ASSERT_TRUE(empty) << helper_.lastLine();
  EXPECT_EQ(stringField(*empty, "code"), "empty_value") << helper_.lastLine();
}

TEST_F(HelperTextReadTest, PasswordFieldRefusesPasteAndReading) {
  ASSERT_TRUE(haveXclip()) << "xclip is needed: scripts/install-deps.sh";
  ASSERT_TRUE(setClipboard("application/x-tavu-user", std::string("user\0data\xff", 10)));
  auto before = readClipboard();
  ASSERT_TRUE(before);

  ASSERT_TRUE(window_.focus("entry"));
  auto front = helper_.request("frontmost");
  ASSERT_TRUE(front) << helper_.lastLine();
  EXPECT_EQ(boolField(*front, "secureInput"), false) << helper_.lastLine();
  EXPECT_EQ(intField(*front, "pid"), window_.pid()) << helper_.lastLine();

  ASSERT_TRUE(window_.focus("password"));
  front = helper_.request("frontmost");
  ASSERT_TRUE(front) << helper_.lastLine();
  EXPECT_EQ(boolField(*front, "ok"), true);
  EXPECT_EQ(boolField(*front, "secureInput"), true) << helper_.lastLine();

  auto paste = helper_.request("paste", R"("text":"dictated","targetPid":)" + std::to_string(window_.pid()));
  ASSERT_TRUE(paste) << helper_.lastLine();
  EXPECT_EQ(boolField(*paste, "ok"), false);
  EXPECT_EQ(stringField(*paste, "code"), "secure_input") << helper_.lastLine();
  EXPECT_EQ(stringField(*paste, "error"),
            "Focused field is a secure password input — automatic paste skipped.");
  EXPECT_EQ(paste->size(), 5u) << helper_.lastLine();

  for (auto [op, fields] : {std::pair{kReadSelected, std::string_view()}, std::pair{kReadSelected, kWithCopy},
                            std::pair{kReadContext, std::string_view()}}) {
    auto response = helper_.request(op, fields);
    ASSERT_TRUE(response) << op << " " << fields;
    EXPECT_EQ(boolField(*response, "ok"), false) << op << " " << fields;
    EXPECT_EQ(stringField(*response, "code"), "secure_input")
        << op << " " << fields << ": " << helper_.lastLine();
    EXPECT_EQ(stringField(*response, "text"), "") << op << " " << fields;
  }

  // No paste and no copy reached the field, and the clipboard kept its owner.
  EXPECT_EQ(window_.text("password"), "s3cret");
  auto after = readClipboard();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->targets, before->targets);
  EXPECT_EQ(after->data, before->data);
}

}  // namespace
}  // namespace tavu::test
