// Stopped and vanished applications, a missing bus, and references that
// must all be released.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/atspi/atspi_test_support.h"
#include "tests/atspi/gtk_window_process.h"

extern char** environ;

namespace tavu::test {
namespace {

using platform::AXError;

class AtspiRobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ax_ = AtspiAccessibility::open();
    ASSERT_NE(ax_, nullptr);
    ASSERT_TRUE(window_.ready());
    ASSERT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextArea"; })) << focusedRole(*ax_);
  }

  std::unique_ptr<AtspiAccessibility> ax_;
  GtkWindowProcess window_;
};

TEST_F(AtspiRobustnessTest, StoppedApplicationDoesNotHoldCallsAndRecovers) {
  ASSERT_TRUE(window_.setText("view", "still here"));
  AXElementRef view = focusedElement(*ax_);
  ASSERT_NE(view, nullptr);

  window_.stop();
  // Each call comes back (with an error or a value) instead of hanging.
  for (const char* attribute : {"AXRole", "AXValue", "AXSelectedTextRange", "AXSelectedText"}) {
    auto result = ax_->copyAttributeValue(*view, attribute);
    EXPECT_NE(result.error, AXError::kSuccess) << attribute << ": " << describe(result);
  }
  AXElementRef systemWide = ax_->createSystemWideElement();
  EXPECT_NE(ax_->copyAttributeValue(*systemWide, "AXFocusedUIElement").error, AXError::kSuccess);
  EXPECT_GE(ax_->diagnostics().unresponsiveMarks, 1);

  window_.resume();
  EXPECT_TRUE(eventually([&] { return stringAttribute(*ax_, *view, "AXValue") == "still here"; }));
  EXPECT_EQ(focusedRole(*ax_), "AXTextArea");
}

TEST_F(AtspiRobustnessTest, ElementOfAnApplicationThatQuitIsInvalid) {
  AXElementRef view = focusedElement(*ax_);
  ASSERT_NE(view, nullptr);
  window_.quit();
  EXPECT_TRUE(eventually(
      [&] { return ax_->copyAttributeValue(*view, "AXRole").error == AXError::kInvalidUIElement; }));
  EXPECT_TRUE(eventually([&] { return focusedElement(*ax_) == nullptr; }));
}

TEST_F(AtspiRobustnessTest, EveryReferenceIsReleased) {
  ASSERT_TRUE(window_.setText("view", "ab😀 cd"));
  ASSERT_TRUE(window_.select("view", 1, 3));
  auto readAll = [&] {
    AXElementRef focused = focusedElement(*ax_);
    ASSERT_NE(focused, nullptr);
    for (const char* attribute :
         {"AXRole", "AXSubrole", "AXValue", "AXSelectedText", "AXSelectedTextRange"}) {
      ax_->copyAttributeValue(*focused, attribute);
    }
  };
  readAll();
  const auto before = ax_->diagnostics().heldReferences;
  std::vector<AXElementRef> held;
  for (int i = 0; i < 100; ++i) {
    readAll();
    held.push_back(focusedElement(*ax_));
  }
  EXPECT_EQ(ax_->diagnostics().heldReferences, before + 100);
  held.clear();
  EXPECT_EQ(ax_->diagnostics().heldReferences, before);
}

TEST_F(AtspiRobustnessTest, ElementsMayOutliveTheirAccessibility) {
  AXElementRef view = focusedElement(*ax_);
  ASSERT_NE(view, nullptr);
  ax_.reset();
  view.reset();
  // A new instance works with libatspi initialised once for the process.
  ax_ = AtspiAccessibility::open();
  ASSERT_NE(ax_, nullptr);
  EXPECT_TRUE(eventually([&] { return focusedRole(*ax_) == "AXTextArea"; })) << focusedRole(*ax_);
}

// Runs one test of this binary in a child process with `overrides` applied to
// its environment (NAME=VALUE sets, NAME alone removes); its exit status.
int runChildTest(const std::string& filter, const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable(*entry);
    bool overridden = false;
    for (const auto& override : overrides) {
      std::string name = override.substr(0, override.find('='));
      overridden = overridden || variable.starts_with(name + "=");
    }
    if (!overridden) env.push_back(variable);
  }
  for (const auto& override : overrides) {
    if (override.find('=') != std::string::npos) env.push_back(override);
  }
  env.emplace_back("TAVU_ATSPI_CHILD=1");
  std::vector<char*> envp;
  for (auto& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filterArg = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), filterArg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child side: only meaningful in the environment its parent prepared.
TEST(AtspiWithoutBus, ChildOpenGivesNothing) {
  if (std::getenv("TAVU_ATSPI_CHILD") == nullptr) GTEST_SKIP() << "runs as a child of the tests below";
  EXPECT_EQ(AtspiAccessibility::open(), nullptr);
  EXPECT_EQ(AtspiAccessibility::open(), nullptr);  // and again, after a clean failure
}

TEST(AtspiWithoutBus, UnreachableSessionBusGivesNothing) {
  EXPECT_EQ(runChildTest("AtspiWithoutBus.ChildOpenGivesNothing",
                         {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", "DISPLAY",
                          "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR"}),
            0);
}

TEST(AtspiWithoutBus, NoBusAddressAtAllGivesNothing) {
  EXPECT_EQ(runChildTest("AtspiWithoutBus.ChildOpenGivesNothing",
                         {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR"}),
            0);
}

}  // namespace
}  // namespace tavu::test
