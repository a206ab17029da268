// Pieces shared by the X11 backend's end-to-end tests: a platform on a
// private Xvfb with its main loop on a thread of its own, a recorder for tap
// callbacks, the xdotool peer, and windows made by the test's own connection.
#pragma once

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: after it.
#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/e2e/xvfb_server.h"

namespace tavu::test {

/// Runs a shell command with DISPLAY set; returns its exit status.
int runOnDisplay(const std::string& display, const std::string& command);

/// One tap callback as it arrived.
struct TapRecord {
  platform::EventType type;
  std::int64_t keycode;
  std::uint64_t flags;
  bool operator==(const TapRecord&) const = default;
};
void PrintTo(const TapRecord& record, std::ostream* out);

/// Collects tap callbacks and the threads they ran on.
class TapRecorder {
 public:
  static void callback(platform::EventType type, const platform::TapEvent& event, void* self);
  /// The records once `count` have arrived (or after a generous bound).
  std::vector<TapRecord> waitFor(std::size_t count);
  /// The records once the last one is `last` (or after a generous bound).
  std::vector<TapRecord> waitForLast(const TapRecord& last);
  /// Whether every callback ran on `thread`.
  bool allOn(std::thread::id thread);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<TapRecord> records_;
  std::vector<std::thread::id> threads_;
};

/// An X11 platform on a private Xvfb, its main loop served by `loop_`.
class X11PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// A tap for `mask` recording into `recorder_`.
  std::unique_ptr<platform::EventTap> makeTap(std::uint64_t mask);
  int xdotool(const std::string& arguments) { return runOnDisplay(xvfb_->display(), "xdotool " + arguments); }
  void postKey(std::uint16_t macKeyCode, bool keyDown, std::uint64_t flags);

  std::unique_ptr<XvfbServer> xvfb_ = std::make_unique<XvfbServer>();
  std::unique_ptr<platform::Platform> platform_;
  std::atomic<int> displayLost_{0};
  std::thread loop_;
  TapRecorder recorder_;
};

/// A connection of the test's own, closed on destruction.
struct TestConnection {
  explicit TestConnection(const std::string& display) : display(XOpenDisplay(display.c_str())) {}
  ~TestConnection() {
    if (display != nullptr) XCloseDisplay(display);
  }
  Display* display;
};

/// A mapped top-level window, optionally with _NET_WM_PID, WM_CLASS and an
/// application id. Waits until it is viewable.
Window makeAppWindow(Display* display, long pid, const std::string& instance, const std::string& className,
                     const std::string& applicationId = "");

/// The next event of `type` on the connection (waits a generous bound);
/// false if none came.
bool nextEvent(Display* display, int type, XEvent* event);

}  // namespace tavu::test
