#include "tests/e2e/x11_test_support.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <ostream>

#include "platform/x11/x11_platform.h"

namespace tavu::test {
namespace {

// Bounds for waits on the server: far beyond any real latency, only there so
// a broken build fails instead of hanging.
constexpr auto kGenerousWait = std::chrono::seconds(10);
constexpr int kGenerousWaitMs = 10000;

}  // namespace

int runOnDisplay(const std::string& display, const std::string& command) {
  std::string line = "DISPLAY=" + display + " " + command;
  return std::system(line.c_str());
}

void PrintTo(const TapRecord& record, std::ostream* out) {
  *out << "{type " << static_cast<std::uint32_t>(record.type) << ", keycode " << record.keycode
       << ", flags 0x" << std::hex << record.flags << std::dec << "}";
}

void TapRecorder::callback(platform::EventType type, const platform::TapEvent& event, void* self) {
  auto* recorder = static_cast<TapRecorder*>(self);
  {
    std::lock_guard lock(recorder->mutex_);
    recorder->records_.push_back(TapRecord{type, event.keycode, event.flags});
    recorder->threads_.push_back(std::this_thread::get_id());
  }
  recorder->cv_.notify_all();
}

std::vector<TapRecord> TapRecorder::waitFor(std::size_t count) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, kGenerousWait, [&] { return records_.size() >= count; });
  return records_;
}

std::vector<TapRecord> TapRecorder::waitForLast(const TapRecord& last) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, kGenerousWait, [&] { return !records_.empty() && records_.back() == last; });
  return records_;
}

bool TapRecorder::allOn(std::thread::id thread) {
  std::lock_guard lock(mutex_);
  for (std::thread::id id : threads_) {
    if (id != thread) return false;
  }
  return true;
}

void X11PlatformTest::SetUp() {
  ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
  platform_ = platform::x11::makeX11Platform(xvfb_->display(), [this] { ++displayLost_; });
  ASSERT_NE(platform_, nullptr);
  loop_ = std::thread([p = platform_.get()] { p->runMainLoop(); });
}

void X11PlatformTest::TearDown() {
  if (platform_) platform_->stopMainLoop();
  if (loop_.joinable()) loop_.join();
  platform_.reset();
}

std::unique_ptr<platform::EventTap> X11PlatformTest::makeTap(std::uint64_t mask) {
  auto tap = platform_->createEventTap(mask, &TapRecorder::callback, &recorder_);
  if (tap) platform_->enableEventTap(*tap, true);
  return tap;
}

void X11PlatformTest::postKey(std::uint16_t macKeyCode, bool keyDown, std::uint64_t flags) {
  auto source = platform_->createEventSource();
  ASSERT_NE(source, nullptr);
  auto event = platform_->createKeyboardEvent(*source, macKeyCode, keyDown);
  ASSERT_NE(event, nullptr);
  event->setFlags(flags);
  platform_->postEvent(*event);
}

Window makeAppWindow(Display* display, long pid, const std::string& instance, const std::string& className,
                     const std::string& applicationId) {
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
  XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
  if (pid > 0) {
    Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    XChangeProperty(display, window, netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  }
  if (!instance.empty() || !className.empty()) {
    std::string wmClass = instance + '\0' + className + '\0';
    XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(wmClass.data()), static_cast<int>(wmClass.size()));
  }
  if (!applicationId.empty()) {
    Atom gtkId = XInternAtom(display, "_GTK_APPLICATION_ID", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, gtkId, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(applicationId.data()),
                    static_cast<int>(applicationId.size()));
  }
  XMapWindow(display, window);
  XEvent event;
  XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify) XWindowEvent(display, window, StructureNotifyMask, &event);
  return window;
}

bool nextEvent(Display* display, int type, XEvent* out) {
  auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
      if (event.type == type) {
        *out = event;
        return true;
      }
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, kGenerousWaitMs);
  }
  return false;
}

}  // namespace tavu::test
