// The focused element of the desktop, as focus moves within and between
// applications.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"

namespace tavu::test {
namespace {

using platform::AXError;

class AtspiFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ax_ = AtspiAccessibility::open();
    ASSERT_NE(ax_, nullptr);
  }

  // A window whose text view has focus, seen over AT-SPI.
  std::unique_ptr<GtkWindowProcess> startWindow(const char* title) {
    auto window = std::make_unique<GtkWindowProcess>(GtkWindowProcess::Options{title, true});
    EXPECT_TRUE(window->ready());
    EXPECT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextArea"; })) << focusedRole(*ax_);
    return window;
  }

  std::unique_ptr<AtspiAccessibility> ax_;
};

// The answer must be right as soon as the window has moved focus, before
// the focus events have necessarily reached us.
TEST_F(AtspiFocusTest, FollowsFocusAsSoonAsItMoves) {
  auto window = startWindow("focus-moves");
  struct Step {
    const char* widget;
    const char* role;
  };
  const Step steps[] = {{"entry", "AXTextField"}, {"password", "AXSecureTextField"},
                        {"check", "AXCheckBox"},  {"view", "AXTextArea"},
                        {"slider", "AXSlider"},   {"password", "AXSecureTextField"},
                        {"entry", "AXTextField"}, {"view", "AXTextArea"}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& step : steps) {
      ASSERT_TRUE(window->focus(step.widget));
      EXPECT_EQ(focusedRole(*ax_), step.role) << "round " << round << ", " << step.widget;
    }
  }
  auto seen = ax_->diagnostics();
  std::printf("focus answers: %lld from events, %lld by search, %lld window scans, %lld events\n",
              static_cast<long long>(seen.focusFromListener), static_cast<long long>(seen.focusFromSearch),
              static_cast<long long>(seen.activeWindowScans), static_cast<long long>(seen.focusEvents));
}

TEST_F(AtspiFocusTest, FollowsFocusBetweenApplications) {
  auto first = startWindow("first");
  ASSERT_TRUE(first->setText("view", "first window"));
  auto second = startWindow("second");
  ASSERT_TRUE(second->setText("entry", "second window"));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(second->focus("entry"));
    ASSERT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextField"; })) << focusedRole(*ax_);
    AXElementRef focused = focusedElement(*ax_);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(stringAttribute(*ax_, *focused, "AXValue"), "second window");

    ASSERT_TRUE(first->focus("view"));
    ASSERT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextArea"; })) << focusedRole(*ax_);
    focused = focusedElement(*ax_);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(stringAttribute(*ax_, *focused, "AXValue"), "first window");
  }
}

TEST_F(AtspiFocusTest, ApplicationWithoutAccessibilityHasNoFocusedElement) {
  auto accessible = startWindow("accessible");
  GtkWindowProcess hidden(GtkWindowProcess::Options{"no-at-bridge", false});
  ASSERT_TRUE(hidden.ready());
  // The hidden window took focus when it appeared.
  EXPECT_TRUE(eventually([&] { return focusedElement(*ax_) == nullptr; })) << focusedRole(*ax_);
  AXElementRef systemWide = ax_->createSystemWideElement();
  EXPECT_EQ(ax_->copyAttributeValue(*systemWide, "AXFocusedUIElement").error, AXError::kNoValue);

  ASSERT_TRUE(accessible->focus("entry"));
  EXPECT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextField"; })) << focusedRole(*ax_);
}

TEST_F(AtspiFocusTest, AnswersCallersOnSeveralThreads) {
  auto window = startWindow("threads");
  auto ask = [&](int* good) {
    for (int i = 0; i < 40; ++i) {
      if (focusedRole(*ax_) == "AXTextArea") ++*good;
    }
  };
  int good[2] = {0, 0};
  std::thread other(ask, &good[1]);
  ask(&good[0]);
  other.join();
  EXPECT_EQ(good[0], 40);
  EXPECT_EQ(good[1], 40);
}

}  // namespace
}  // namespace tavu::test
