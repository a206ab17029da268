// Attributes of the focused element of a real GTK 3 window, read over AT-SPI.
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"

namespace tavu::test {
namespace {

using platform::AXError;
using platform::AXNumber;
using platform::AXRange;

class AtspiAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ax_ = AtspiAccessibility::open();
    ASSERT_NE(ax_, nullptr);
    ASSERT_TRUE(window_.ready());
    ASSERT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextArea"; })) << focusedRole(*ax_);
  }

  // The focused element after `widget` took focus; fails the test when none.
  AXElementRef focusOn(std::string_view widget) {
    EXPECT_TRUE(window_.focus(widget));
    AXElementRef focused = focusedElement(*ax_);
    EXPECT_NE(focused, nullptr) << widget;
    return focused;
  }

  std::unique_ptr<AtspiAccessibility> ax_;
  GtkWindowProcess window_;
};

TEST_F(AtspiAttributesTest, TextViewGivesItsTextSelectionAndUtf16Range) {
  const std::string text = "Hello 😀 wörld\nsecond line";
  ASSERT_TRUE(window_.setText("view", text));
  ASSERT_TRUE(window_.select("view", 6, 13));  // "😀 wörld"
  AXElementRef view = focusedElement(*ax_);
  ASSERT_NE(view, nullptr);

  EXPECT_EQ(stringAttribute(*ax_, *view, "AXRole"), "AXTextArea");
  EXPECT_EQ(ax_->copyAttributeValue(*view, "AXSubrole").error, AXError::kNoValue);
  EXPECT_EQ(stringAttribute(*ax_, *view, "AXValue"), text);
  EXPECT_EQ(stringAttribute(*ax_, *view, "AXSelectedText"), "😀 wörld");
  auto range = ax_->copyAttributeValue(*view, "AXSelectedTextRange");
  ASSERT_TRUE(std::holds_alternative<AXRange>(range.value)) << describe(range);
  EXPECT_EQ(std::get<AXRange>(range.value).location, 6);
  EXPECT_EQ(std::get<AXRange>(range.value).length, 8);  // the emoji is two UTF-16 units
}

TEST_F(AtspiAttributesTest, NothingSelectedGivesEmptySelectedTextAndTheCaret) {
  ASSERT_TRUE(window_.setText("view", "ab😀cd"));
  ASSERT_TRUE(window_.caret("view", 3));
  AXElementRef view = focusedElement(*ax_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(stringAttribute(*ax_, *view, "AXSelectedText"), "");
  auto range = ax_->copyAttributeValue(*view, "AXSelectedTextRange");
  ASSERT_TRUE(std::holds_alternative<AXRange>(range.value)) << describe(range);
  EXPECT_EQ(std::get<AXRange>(range.value).location, 4);
  EXPECT_EQ(std::get<AXRange>(range.value).length, 0);
}

struct RangeCase {
  const char* widget;
  const char* text;
  int start;  // code points
  int end;
  std::int64_t location;  // UTF-16 code units
  std::int64_t length;
};

TEST_F(AtspiAttributesTest, SelectedRangeIsCountedInUtf16Units) {
  const RangeCase cases[] = {
      {"view", "😀x", 1, 1, 2, 0},         // caret right after an emoji
      {"view", "😀", 0, 0, 0, 0},          // caret before it
      {"view", "a😀😀", 3, 3, 5, 0},        // caret at the end
      {"view", "🇫🇮 ok", 0, 2, 0, 4},      // a flag: two code points, four units
      {"view", "e\u0301😀é", 2, 3, 2, 2},  // combining mark counts one unit
      {"view", "日本語😀", 3, 4, 3, 2},    // other BMP text counts one unit each
      {"view", "line 1\n😀 line 2", 7, 9, 7, 3},
      {"entry", "😀😀 entry", 2, 8, 4, 6},
      {"entry", "x😀", 2, 2, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.widget) + ": " + c.text);
    ASSERT_TRUE(window_.setText(c.widget, c.text));
    ASSERT_TRUE(window_.select(c.widget, c.start, c.end));
    AXElementRef focused = focusedElement(*ax_);
    ASSERT_NE(focused, nullptr);
    auto range = ax_->copyAttributeValue(*focused, "AXSelectedTextRange");
    ASSERT_TRUE(std::holds_alternative<AXRange>(range.value)) << describe(range);
    EXPECT_EQ(std::get<AXRange>(range.value).location, c.location);
    EXPECT_EQ(std::get<AXRange>(range.value).length, c.length);
  }
}

TEST_F(AtspiAttributesTest, EntryReadsAsTextField) {
  ASSERT_TRUE(window_.setText("entry", "one line 😀"));
  ASSERT_TRUE(window_.select("entry", 4, 8));
  AXElementRef entry = focusedElement(*ax_);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(stringAttribute(*ax_, *entry, "AXRole"), "AXTextField");
  EXPECT_EQ(stringAttribute(*ax_, *entry, "AXValue"), "one line 😀");
  EXPECT_EQ(stringAttribute(*ax_, *entry, "AXSelectedText"), "line");
}

TEST_F(AtspiAttributesTest, PasswordFieldIsSecureAndItsTextIsNotRead) {
  ASSERT_TRUE(window_.setText("password", "s3cret😀"));
  ASSERT_TRUE(window_.select("password", 0, 3));
  AXElementRef password = focusedElement(*ax_);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(stringAttribute(*ax_, *password, "AXRole"), "AXSecureTextField");
  EXPECT_EQ(stringAttribute(*ax_, *password, "AXSubrole"), "AXSecureTextField");
  EXPECT_EQ(ax_->copyAttributeValue(*password, "AXValue").error, AXError::kNoValue);
  EXPECT_EQ(ax_->copyAttributeValue(*password, "AXSelectedText").error, AXError::kNoValue);
  EXPECT_EQ(ax_->copyAttributeValue(*password, "AXSelectedTextRange").error, AXError::kNoValue);
}

TEST_F(AtspiAttributesTest, CheckboxAndSliderValuesAreNumbers) {
  ASSERT_TRUE(window_.setChecked(true));
  AXElementRef check = focusOn("check");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(stringAttribute(*ax_, *check, "AXRole"), "AXCheckBox");
  auto checked = ax_->copyAttributeValue(*check, "AXValue");
  ASSERT_TRUE(std::holds_alternative<AXNumber>(checked.value)) << describe(checked);
  EXPECT_EQ(std::get<AXNumber>(checked.value).value, 1);
  ASSERT_TRUE(window_.setChecked(false));
  auto unchecked = ax_->copyAttributeValue(*check, "AXValue");
  ASSERT_TRUE(std::holds_alternative<AXNumber>(unchecked.value)) << describe(unchecked);
  EXPECT_EQ(std::get<AXNumber>(unchecked.value).value, 0);

  ASSERT_TRUE(window_.setSlider(42));
  AXElementRef slider = focusOn("slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(stringAttribute(*ax_, *slider, "AXRole"), "AXSlider");
  auto value = ax_->copyAttributeValue(*slider, "AXValue");
  ASSERT_TRUE(std::holds_alternative<AXNumber>(value.value)) << describe(value);
  EXPECT_EQ(std::get<AXNumber>(value.value).value, 42);
  EXPECT_EQ(ax_->copyAttributeValue(*slider, "AXSelectedText").error, AXError::kAttributeUnsupported);
}

TEST_F(AtspiAttributesTest, UnknownAttributesAndForeignElementsAreRefused) {
  struct ForeignElement : AXElement {};
  ForeignElement foreign;
  EXPECT_EQ(ax_->copyAttributeValue(foreign, "AXRole").error, AXError::kIllegalArgument);
  AXElementRef systemWide = ax_->createSystemWideElement();
  EXPECT_EQ(ax_->copyAttributeValue(*systemWide, "AXRole").error, AXError::kAttributeUnsupported);
  AXElementRef view = focusedElement(*ax_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ax_->copyAttributeValue(*view, "AXNoSuchAttribute").error, AXError::kAttributeUnsupported);
  EXPECT_EQ(ax_->copyAttributeValue(*view, "AXFocusedUIElement").error, AXError::kAttributeUnsupported);
}

}  // namespace
}  // namespace tavu::test
