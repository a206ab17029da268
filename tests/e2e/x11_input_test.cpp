// The X11 backend's keyboard and tap against a real X server, with xdotool
// as the outside peer.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/e2e/x11_test_support.h"

// After GoogleTest, whose names Xlib's macros would clobber.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/x11/x11_platform.h"

namespace tavu::test {
namespace {

using platform::EventType;
using platform::kFlagCommand;
using platform::kFlagControl;
using platform::kFlagOption;
using platform::kFlagShift;

// Key down, key up, flags changed, and the three mouse-down types.
constexpr std::uint64_t kAllTapEvents = 0x2001C0A;

TapRecord down(std::int64_t vk, std::uint64_t flags = 0) { return {EventType::kKeyDown, vk, flags}; }
TapRecord up(std::int64_t vk, std::uint64_t flags = 0) { return {EventType::kKeyUp, vk, flags}; }
TapRecord flagsChanged(std::int64_t vk, std::uint64_t flags) { return {EventType::kFlagsChanged, vk, flags}; }
TapRecord mouse(EventType type) { return {type, 0, 0}; }

using X11InputTest = X11PlatformTest;

TEST_F(X11InputTest, DisplayOffersInjectionAndListening) {
  EXPECT_TRUE(platform_->isProcessTrusted());
  EXPECT_TRUE(platform_->preflightListenEventAccess());
}

TEST_F(X11InputTest, TapReportsKeysAsMacKeyCodesOnTheMainLoopThread) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  ASSERT_EQ(xdotool("key a v Return F1 Left space 1 minus Escape BackSpace"), 0);
  std::vector<TapRecord> expected;
  for (std::int64_t vk : {0, 9, 36, 122, 123, 49, 18, 27, 53, 51}) {
    expected.push_back(down(vk));
    expected.push_back(up(vk));
  }
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
  EXPECT_TRUE(recorder_.allOn(loop_.get_id()));
}

TEST_F(X11InputTest, ModifierKeysAreFlagsChangedWithTheFlagsAfterTheChange) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  struct Case {
    const char* key;  // left keys by xdotool; right ones (which xdotool pairs
                      // with their left twin) by this platform's own posting
    std::int64_t vk;
    std::uint64_t flag;
  };
  const Case cases[] = {{"Shift_L", 56, kFlagShift}, {"Control_L", 59, kFlagControl},
                        {"Alt_L", 58, kFlagOption},  {"Super_L", 55, kFlagCommand},
                        {nullptr, 60, kFlagShift},   {nullptr, 62, kFlagControl},
                        {nullptr, 61, kFlagOption},  {nullptr, 54, kFlagCommand}};
  std::vector<TapRecord> expected;
  for (const Case& c : cases) {
    if (c.key != nullptr) {
      ASSERT_EQ(xdotool(std::string("keydown ") + c.key + " keyup " + c.key), 0);
    } else {
      postKey(static_cast<std::uint16_t>(c.vk), true, 0);
      postKey(static_cast<std::uint16_t>(c.vk), false, 0);
    }
    expected.push_back(flagsChanged(c.vk, c.flag));
    expected.push_back(flagsChanged(c.vk, 0));
  }
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
}

TEST_F(X11InputTest, KeysCarryTheHeldModifiersAsFlags) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  ASSERT_EQ(xdotool("keydown shift keydown ctrl key a keyup shift key a keyup ctrl"), 0);
  std::vector<TapRecord> expected = {flagsChanged(56, kFlagShift),
                                     flagsChanged(59, kFlagShift | kFlagControl),
                                     down(0, kFlagShift | kFlagControl),
                                     up(0, kFlagShift | kFlagControl),
                                     flagsChanged(56, kFlagControl),
                                     down(0, kFlagControl),
                                     up(0, kFlagControl),
                                     flagsChanged(59, 0)};
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
}

TEST_F(X11InputTest, ButtonPressesAreMouseDownsAndScrollingIsIgnored) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  ASSERT_EQ(xdotool("click 1 click 3 click 2 click 4 click 5 key a"), 0);
  std::vector<TapRecord> expected = {mouse(EventType::kLeftMouseDown), mouse(EventType::kRightMouseDown),
                                     mouse(EventType::kOtherMouseDown), down(0), up(0)};
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
}

TEST_F(X11InputTest, TapDeliversOnlyTheTypesInItsMask) {
  auto tap = makeTap((1u << 10) | (1u << 1));  // key down, left mouse down
  ASSERT_NE(tap, nullptr);
  ASSERT_EQ(xdotool("key a click 1 click 3 keydown shift keyup shift key b"), 0);
  std::vector<TapRecord> expected = {down(0), mouse(EventType::kLeftMouseDown), down(11)};
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
}

TEST_F(X11InputTest, DisabledTapDeliversNothing) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  platform_->enableEventTap(*tap, false);
  ASSERT_EQ(xdotool("key a"), 0);
  // Let the disabled events drain through the main queue before re-enabling.
  platform_->dispatchSyncMain([] {});
  ASSERT_EQ(xdotool("key b"), 0);
  platform_->dispatchSyncMain([] {});
  platform_->enableEventTap(*tap, true);
  ASSERT_EQ(xdotool("key c"), 0);
  EXPECT_EQ(recorder_.waitFor(2), (std::vector<TapRecord>{down(8), up(8)}));
}

TEST_F(X11InputTest, ModifierHeldWhenTheTapStartsCountsAsHeld) {
  ASSERT_EQ(xdotool("keydown shift"), 0);
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  ASSERT_EQ(xdotool("key a keyup shift"), 0);
  std::vector<TapRecord> expected = {down(0, kFlagShift), up(0, kFlagShift), flagsChanged(56, 0)};
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
}

// The tap follows the keyboard's repeat settings as they change while it
// runs: a fast rate repeats a held key many times, repeat off not at all.
TEST_F(X11InputTest, AutoRepeatedKeyDownsReachTheTap) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  ASSERT_EQ(runOnDisplay(xvfb_->display(), "xset r rate 100 50"), 0);
  ASSERT_EQ(xdotool("keydown a sleep 1 keyup a"), 0);
  std::vector<TapRecord> records = recorder_.waitForLast(up(0));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), up(0));
  EXPECT_GE(std::count(records.begin(), records.end(), down(0)), 10);

  ASSERT_EQ(runOnDisplay(xvfb_->display(), "xset r off"), 0);
  ASSERT_EQ(xdotool("keydown b sleep 0.5 keyup b"), 0);
  records = recorder_.waitForLast(up(11));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(std::count(records.begin(), records.end(), down(11)), 1);
}

TEST_F(X11InputTest, TapSeesKeysThisPlatformPosts) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  postKey(8, true, 0);
  postKey(8, false, 0);
  EXPECT_EQ(recorder_.waitFor(2), (std::vector<TapRecord>{down(8), up(8)}));
}

// A key that reaches no client, injected without a round trip, still
// arrives without anything else happening on the display.
TEST_F(X11InputTest, TapSeesKeysThatReachNoClient) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  TestConnection peer(xvfb_->display());
  XTestFakeKeyEvent(peer.display, 38, True, CurrentTime);
  XFlush(peer.display);
  EXPECT_EQ(recorder_.waitFor(1), (std::vector<TapRecord>{down(0)}));
  XTestFakeKeyEvent(peer.display, 38, False, CurrentTime);
  XFlush(peer.display);
  EXPECT_EQ(recorder_.waitFor(2), (std::vector<TapRecord>{down(0), up(0)}));
}

TEST_F(X11InputTest, CommandFlagIsPostedAsControl) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  postKey(9, true, kFlagCommand);
  postKey(9, false, kFlagCommand);
  std::vector<TapRecord> expected = {flagsChanged(59, kFlagControl), down(9, kFlagControl),
                                     up(9, kFlagControl), flagsChanged(59, 0)};
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
  EXPECT_EQ(platform_->currentModifierFlags(), 0u) << "Control must not stay down";
}

TEST_F(X11InputTest, ControlHeldByTheUserIsNeitherPressedNorReleased) {
  ASSERT_EQ(xdotool("keydown ctrl"), 0);
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  postKey(9, true, kFlagCommand);
  postKey(9, false, kFlagCommand);
  ASSERT_EQ(xdotool("keyup ctrl"), 0);
  std::vector<TapRecord> expected = {down(9, kFlagControl), up(9, kFlagControl), flagsChanged(59, 0)};
  EXPECT_EQ(recorder_.waitFor(expected.size()), expected);
}

// The focused window of the test's own connection, as an application sees it.
class FocusedWindowTest : public X11PlatformTest {
 protected:
  void SetUp() override {
    X11PlatformTest::SetUp();
    ASSERT_NE(connection_.display, nullptr);
    window_ = makeAppWindow(connection_.display, 0, "target", "Target");
    XSetInputFocus(connection_.display, window_, RevertToParent, CurrentTime);
    XSync(connection_.display, False);
  }

  // Posts Command-V and returns the key press of V as the window got it.
  XKeyEvent pasteShortcut() {
    postKey(9, true, kFlagCommand);
    postKey(9, false, kFlagCommand);
    XEvent event{};
    for (int presses = 0; presses < 2; ++presses) {
      EXPECT_TRUE(nextEvent(connection_.display, KeyPress, &event));
    }
    return event.xkey;
  }

  TestConnection connection_{xvfb_->display()};
  Window window_ = 0;
};

TEST_F(FocusedWindowTest, CommandVArrivesAsControlV) {
  XKeyEvent event = pasteShortcut();
  EXPECT_EQ(XLookupKeysym(&event, 0), static_cast<KeySym>(XK_v));
  EXPECT_NE(event.state & ControlMask, 0u);
  EXPECT_EQ(event.state & (ShiftMask | Mod1Mask | Mod4Mask), 0u);
}

// A modifier the user holds (through XTest here, as xdotool does) is let go
// around the shortcut, so the application gets exactly Control-V, and is
// down again afterwards.
TEST_F(FocusedWindowTest, HeldModifiersAreLetGoAroundTheShortcut) {
  struct Case {
    const char* key;
    std::uint64_t flags;
  };
  for (const Case& c : {Case{"shift", kFlagShift}, Case{"alt", kFlagOption}, Case{"super", kFlagCommand},
                        Case{"shift+super", kFlagShift | kFlagCommand}}) {
    ASSERT_EQ(xdotool(std::string("keydown ") + c.key), 0);
    XSync(connection_.display, True);  // the user's own key presses
    XKeyEvent event = pasteShortcut();
    EXPECT_EQ(XLookupKeysym(&event, 0), static_cast<KeySym>(XK_v)) << c.key;
    EXPECT_EQ(event.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask), unsigned{ControlMask}) << c.key;
    EXPECT_EQ(platform_->currentModifierFlags(), c.flags) << c.key << " is held again";
    ASSERT_EQ(xdotool(std::string("keyup ") + c.key), 0);
    XSync(connection_.display, True);
  }
}

TEST_F(FocusedWindowTest, CommandVTypesVOnADvorakLayout) {
  ASSERT_EQ(runOnDisplay(xvfb_->display(), "setxkbmap -layout us -variant dvorak"), 0);
  TestConnection fresh(xvfb_->display());
  KeyCode dvorakV = XKeysymToKeycode(fresh.display, XK_v);
  ASSERT_NE(dvorakV, 55) << "the layout did not change";
  XKeyEvent event = pasteShortcut();
  EXPECT_EQ(event.keycode, dvorakV);
  EXPECT_NE(event.state & ControlMask, 0u);
}

TEST_F(X11InputTest, CurrentModifierFlagsFollowTheKeysHeldNow) {
  struct Case {
    const char* key;
    std::uint64_t flags;
  };
  const Case cases[] = {
      {"shift", kFlagShift}, {"ctrl", kFlagControl}, {"alt", kFlagOption}, {"super", kFlagCommand}};
  for (const Case& c : cases) {
    ASSERT_EQ(xdotool(std::string("keydown ") + c.key), 0);
    EXPECT_EQ(platform_->currentModifierFlags(), c.flags) << c.key;
    ASSERT_EQ(xdotool(std::string("keyup ") + c.key), 0);
    EXPECT_EQ(platform_->currentModifierFlags(), 0u) << c.key;
  }
}

TEST_F(X11InputTest, LockedCapsAndNumLockAreNotModifiers) {
  ASSERT_EQ(xdotool("key Caps_Lock key Num_Lock"), 0);
  EXPECT_EQ(platform_->currentModifierFlags(), 0u);
  ASSERT_EQ(xdotool("keydown shift"), 0);
  EXPECT_EQ(platform_->currentModifierFlags(), kFlagShift);
  ASSERT_EQ(xdotool("keyup shift key Caps_Lock key Num_Lock"), 0);
}

TEST_F(X11InputTest, StrayModifierHeldIsSuperAndItsKinOnly) {
  EXPECT_FALSE(platform_->strayModifierHeld());
  for (const char* key : {"shift", "ctrl", "alt"}) {
    ASSERT_EQ(xdotool(std::string("keydown ") + key), 0);
    EXPECT_FALSE(platform_->strayModifierHeld()) << key;
    ASSERT_EQ(xdotool(std::string("keyup ") + key), 0);
  }
  ASSERT_EQ(xdotool("keydown super"), 0);
  EXPECT_TRUE(platform_->strayModifierHeld());
  ASSERT_EQ(xdotool("keyup super"), 0);
  EXPECT_FALSE(platform_->strayModifierHeld());
}

TEST_F(X11InputTest, KeyCodesOutsideTheTableMakeNoEvent) {
  auto source = platform_->createEventSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(platform_->createKeyboardEvent(*source, 0x3F, true), nullptr);  // Fn never reaches X
  EXPECT_NE(platform_->createKeyboardEvent(*source, 9, true), nullptr);
}

// Another client's round trips, checked reply by reply: an atom's name must
// come back as the atom it was asked for, on a connection that stays sound.
class RoundTripper {
 public:
  explicit RoundTripper(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    thread_ = std::thread([this] { run(); });
  }
  ~RoundTripper() {
    stop_ = true;
    thread_.join();
    xcb_disconnect(connection_);
  }
  int roundTrips() const { return roundTrips_; }
  int faults() const { return faults_; }

 private:
  void run() {
    while (!stop_) {
      if (xcb_connection_has_error(connection_)) {
        ++faults_;
        return;
      }
      auto cookie = xcb_get_atom_name(connection_, XA_PRIMARY);
      xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection_, cookie, nullptr);
      bool sound = reply != nullptr && std::string(xcb_get_atom_name_name(reply),
                                                   xcb_get_atom_name_name_length(reply)) == "PRIMARY";
      std::free(reply);
      if (!sound) ++faults_;
      ++roundTrips_;
    }
  }

  xcb_connection_t* connection_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> roundTrips_ = 0;
  std::atomic<int> faults_ = 0;
  std::thread thread_;
};

// A thousand injected key events leave in each flush while another client
// makes round trips: the server survives, the other client's replies stay
// right, and the tap keeps reporting what was typed.
TEST_F(X11InputTest, BurstsOfAThousandKeysPerFlushHarmNeitherTheServerNorOtherClients) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  constexpr int kBursts = 8;
  constexpr int kPairsPerBurst = 500;
  {
    RoundTripper other(xvfb_->display());
    TestConnection injector(xvfb_->display());
    ASSERT_NE(injector.display, nullptr);
    const unsigned keycodeA = XKeysymToKeycode(injector.display, XK_a);
    for (int burst = 0; burst < kBursts; ++burst) {
      for (int i = 0; i < kPairsPerBurst; ++i) {
        XTestFakeKeyEvent(injector.display, keycodeA, True, CurrentTime);
        XTestFakeKeyEvent(injector.display, keycodeA, False, CurrentTime);
      }
      XFlush(injector.display);
    }
    XSync(injector.display, False);
    const std::size_t expected = 2 * kBursts * kPairsPerBurst;
    std::vector<TapRecord> records;
    for (std::size_t seen = 0;;) {  // as long as events keep coming
      records = recorder_.waitFor(expected);
      if (records.size() >= expected || records.size() == seen) break;
      seen = records.size();
    }
    ASSERT_EQ(records.size(), expected) << "every event is reported";
    for (std::size_t i = 0; i < records.size(); ++i) {
      ASSERT_TRUE(records[i] == down(0) || records[i] == up(0)) << "event " << i;
    }
    EXPECT_GT(other.roundTrips(), 0);
    EXPECT_EQ(other.faults(), 0);
  }
  TestConnection later(xvfb_->display());
  ASSERT_NE(later.display, nullptr) << "the server is gone";
  EXPECT_NE(XSync(later.display, False), 0);
  EXPECT_EQ(displayLost_, 0);
}

TEST_F(X11InputTest, LosingTheDisplayIsReportedAndTheTapStillStops) {
  auto tap = makeTap(kAllTapEvents);
  ASSERT_NE(tap, nullptr);
  xvfb_.reset();
  for (int i = 0; i < 1000 && displayLost_ == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(displayLost_, 1);
  tap.reset();
}

// Without a hook of the caller's, losing the display is reported once and
// stops the main loop, also when nothing talks to the server (the connection
// is watched); the platform then tells that the session is lost.
TEST(X11DisplayLossTest, StopsTheMainLoopAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool withTap : {true, false}) {
    SCOPED_TRACE(withTap ? "key tap running" : "idle");
    EXPECT_EXIT(
        {
          auto xvfb = std::make_unique<XvfbServer>();
          auto platform = platform::x11::makeX11Platform(xvfb->display(), nullptr);
          TapRecorder recorder;
          std::unique_ptr<platform::EventTap> tap;
          if (withTap) tap = platform->createEventTap(kAllTapEvents, &TapRecorder::callback, &recorder);
          xvfb.reset();
          platform->runMainLoop();
          const int status = platform->sessionLost() ? platform::kSessionLostExitStatus : 0;
          // Torn down before exit, as the helper does: its threads are joined.
          tap.reset();
          platform.reset();
          std::exit(status);
        },
        ::testing::ExitedWithCode(platform::kSessionLostExitStatus),
        "X11: lost the connection to the display");
  }
}

}  // namespace
}  // namespace tavu::test
