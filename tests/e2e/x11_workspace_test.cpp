// The X11 workspace against a real X server: windows of the test's own
// connection play the applications, and, where a case needs one, the test
// plays the window manager by setting the EWMH root properties itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/x11_test_support.h"

// After GoogleTest, whose names Xlib's macros would clobber.
#include <X11/Xatom.h>

namespace tavu::test {
namespace {

using platform::RunningApplication;

constexpr long kAlphaPid = 4242;
constexpr long kBetaPid = 4343;

class X11WorkspaceTest : public X11PlatformTest {
 protected:
  void SetUp() override {
    X11PlatformTest::SetUp();
    ASSERT_NE(display_, nullptr);
    alpha_ = makeAppWindow(display_, kAlphaPid, "alpha", "Alpha", "org.example.Alpha");
    beta_ = makeAppWindow(display_, kBetaPid, "beta", "Beta");
  }

  void focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  void setWindows(Window window, const char* property, Atom type, std::vector<long> values) {
    XChangeProperty(display_, window, atom(property), type, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
    XSync(display_, False);
  }

  // Root properties as a live EWMH window manager sets them, with `active`
  // as its active window. The check window is returned for the caller to
  // destroy (a window manager that went away).
  Window pretendWindowManager(Window active) {
    Window check = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    Window root = DefaultRootWindow(display_);
    setWindows(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {static_cast<long>(check)});
    setWindows(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {static_cast<long>(check)});
    setWindows(root, "_NET_SUPPORTED", XA_ATOM,
               {static_cast<long>(atom("_NET_ACTIVE_WINDOW")), static_cast<long>(atom("_NET_CLIENT_LIST"))});
    setWindows(root, "_NET_CLIENT_LIST", XA_WINDOW, {static_cast<long>(alpha_), static_cast<long>(beta_)});
    setWindows(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(active)});
    return check;
  }

  TestConnection connection_{xvfb_->display()};
  Display* display_ = connection_.display;
  Window alpha_ = 0;
  Window beta_ = 0;
};

TEST_F(X11WorkspaceTest, NoFocusMeansNoFrontmostApplication) {
  focus(PointerRoot);
  EXPECT_EQ(platform_->frontmostApplication(), std::nullopt);
  focus(None);
  EXPECT_EQ(platform_->frontmostApplication(), std::nullopt);
}

TEST_F(X11WorkspaceTest, FocusedWindowIsTheFrontmostApplication) {
  focus(alpha_);
  std::optional<RunningApplication> front = platform_->frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->localizedName, "Alpha");
  EXPECT_EQ(front->bundleIdentifier, "org.example.Alpha");
  EXPECT_EQ(front->processIdentifier, kAlphaPid);
  EXPECT_TRUE(front->isActive);
}

TEST_F(X11WorkspaceTest, FocusInsideAWindowClimbsToItsTopLevel) {
  Window child = XCreateSimpleWindow(display_, beta_, 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display_, child);
  XSync(display_, False);
  focus(child);
  std::optional<RunningApplication> front = platform_->frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->localizedName, "Beta");
  EXPECT_EQ(front->bundleIdentifier, std::nullopt);
  EXPECT_EQ(front->processIdentifier, kBetaPid);
}

TEST_F(X11WorkspaceTest, NameComesFromTheClassElseTheInstance) {
  struct Case {
    const char* instance;
    const char* className;
    std::optional<std::string> name;
  };
  const Case cases[] = {{"gamma", "Gamma", "Gamma"}, {"gamma", "", "gamma"}, {"", "", std::nullopt}};
  long pid = 5000;
  for (const Case& c : cases) {
    ++pid;
    makeAppWindow(display_, pid, c.instance, c.className);
    std::optional<RunningApplication> app = platform_->runningApplication(static_cast<std::int32_t>(pid));
    ASSERT_TRUE(app.has_value()) << c.instance << "/" << c.className;
    EXPECT_EQ(app->localizedName, c.name) << c.instance << "/" << c.className;
    EXPECT_EQ(app->processIdentifier, pid);
  }
}

TEST_F(X11WorkspaceTest, RunningApplicationsAreFoundByProcessAndKnowIfActive) {
  focus(alpha_);
  std::optional<RunningApplication> beta = platform_->runningApplication(kBetaPid);
  ASSERT_TRUE(beta.has_value());
  EXPECT_EQ(beta->localizedName, "Beta");
  EXPECT_FALSE(beta->isActive);
  std::optional<RunningApplication> alpha = platform_->runningApplication(kAlphaPid);
  ASSERT_TRUE(alpha.has_value());
  EXPECT_TRUE(alpha->isActive);
  EXPECT_EQ(platform_->runningApplication(999999), std::nullopt);
  EXPECT_EQ(platform_->runningApplication(0), std::nullopt);
  EXPECT_EQ(platform_->runningApplication(-1), std::nullopt);
}

TEST_F(X11WorkspaceTest, ActivatingWithoutAWindowManagerFocusesTheWindow) {
  focus(alpha_);
  platform_->activateApplication(kBetaPid);
  std::optional<RunningApplication> front = platform_->frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->processIdentifier, kBetaPid);
  Window focused = 0;
  int revertTo = 0;
  XGetInputFocus(display_, &focused, &revertTo);
  EXPECT_EQ(focused, beta_);
}

TEST_F(X11WorkspaceTest, WindowManagersActiveWindowWinsOverTheFocus) {
  focus(alpha_);
  pretendWindowManager(beta_);
  std::optional<RunningApplication> front = platform_->frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->processIdentifier, kBetaPid);
  EXPECT_TRUE(platform_->runningApplication(kBetaPid)->isActive);
  EXPECT_FALSE(platform_->runningApplication(kAlphaPid)->isActive);
}

TEST_F(X11WorkspaceTest, PropertiesLeftByAWindowManagerThatExitedAreIgnored) {
  focus(alpha_);
  XDestroyWindow(display_, pretendWindowManager(beta_));
  XSync(display_, False);
  std::optional<RunningApplication> front = platform_->frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->processIdentifier, kAlphaPid);
}

TEST_F(X11WorkspaceTest, ActivatingWithAWindowManagerAsksIt) {
  pretendWindowManager(alpha_);
  // Redirecting the root's structure requests is what makes a window manager.
  TestConnection manager(xvfb_->display());
  XSelectInput(manager.display, DefaultRootWindow(manager.display), SubstructureRedirectMask);
  XSync(manager.display, False);

  platform_->activateApplication(kBetaPid);
  XEvent event{};
  ASSERT_TRUE(nextEvent(manager.display, ClientMessage, &event));
  EXPECT_EQ(event.xclient.window, beta_);
  EXPECT_EQ(event.xclient.message_type, atom("_NET_ACTIVE_WINDOW"));
  EXPECT_EQ(event.xclient.data.l[0], 2) << "a request on the user's behalf";
  EXPECT_NE(event.xclient.data.l[1], 0) << "a real server timestamp";
  EXPECT_EQ(static_cast<Window>(event.xclient.data.l[2]), alpha_);
}

}  // namespace
}  // namespace tavu::test
