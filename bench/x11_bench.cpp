// The helper on a private Xvfb against what a user would otherwise script:
//  1. a paste through the binary over pipes, the user's clipboard preserved,
//     timed raw from the request until its answer is in and a window of ours
//     that really pastes (it fetches CLIPBOARD on Control-V, INCR included)
//     holds the whole text, against `xclip -selection clipboard` + `xdotool
//     key --delay 0 ctrl+v` run as processes into the same window, rounds
//     interleaved, at 1 KB, 1 MB and 10 MB of ASCII and of mixed text, and
//     10 MB of mixed text while the clipboard to keep is a small copy; the
//     pasted bytes are compared with the text after each round (untimed);
//  2. a 20 MB clipboard snapshot read by the pasteboard layer in a process
//     of its own that writes it to a pipe (this program, started again with
//     --snapshot-to-stdout), against `xclip -o -t image/png` of the same
//     data: process start, read and copy out on both sides;
//  3. the key-tap latency from an XTest key event sent by a connection of
//     ours to the JSON line out of `--keytap`.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/child_process.h"
#include "bench/figure_line.h"
#include "paste/pasteboard_snapshot.h"
#include "platform/x11/x11_selection_pasteboard.h"
#include "tests/e2e/xvfb_server.h"
#include "tests/process/helper_process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tavu::test::HelperProcess;

constexpr int kSnapshotRounds = 5;
constexpr std::size_t kSnapshotBytes = 20 * 1024 * 1024;
constexpr int kTapEvents = 1000;

using tavu::bench::msSince;
using tavu::bench::percentile;

using tavu::bench::atMost;
using tavu::bench::printFigure;

// Runs a program on the display to its end, as a shell script would: `input`
// on its standard input, its standard output returned when `output` is set.
int run(const std::string& display, std::vector<std::string> args, const std::string& input,
        std::string* output = nullptr) {
  std::vector<std::string> env{"DISPLAY=" + display};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) env.emplace_back(*entry);
  }
  std::vector<char*> argv, envp;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  // A backgrounded xclip keeps its output open: only a reader gets a pipe.
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned == 0 && !input.empty() && ::write(in[1], input.data(), input.size()) < 0) spawned = -1;
  ::close(in[1]);
  if (output != nullptr && spawned == 0) {
    output->clear();
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output->append(buffer, n);
  }
  ::close(out[0]);
  int status = -1;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  return spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A window of ours with the keyboard focus that pastes as an application
// does: on Control-V it asks for CLIPBOARD as UTF8_STRING and reads the answer
// whole (INCR included); waitFor() returns once it holds a given size.
class PasteTarget {
 public:
  explicit PasteTarget(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    if (x_ == nullptr) return;
    window_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 400, 300, 0, 0, 0);
    XSelectInput(x_, window_, StructureNotifyMask | KeyPressMask | PropertyChangeMask);
    XMapWindow(x_, window_);
    XEvent event;
    do XWindowEvent(x_, window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
    clipboard_ = XInternAtom(x_, "CLIPBOARD", False);
    utf8_ = XInternAtom(x_, "UTF8_STRING", False);
    incr_ = XInternAtom(x_, "INCR", False);
    property_ = XInternAtom(x_, "BENCH_PASTE", False);
    vKey_ = XKeysymToKeycode(x_, XK_v);
    XSync(x_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~PasteTarget() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool ok() const { return x_ != nullptr; }

  /// Forgets what was pasted before.
  void reset() {
    std::lock_guard lock(mutex_);
    pasted_.clear();
    done_ = false;
  }
  /// Waits until a paste of `bytes` bytes has arrived whole; false after 30 s.
  bool waitFor(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return done_ && pasted_.size() == bytes; });
  }
  /// Whether the last paste brought exactly `text`; says what came otherwise.
  bool pasted(const std::string& text, const char* who) {
    std::lock_guard lock(mutex_);
    if (done_ && pasted_ == text) return true;
    std::fprintf(stderr, "%s: the window got %zu bytes%s, not the %zu bytes of the text\n", who,
                 pasted_.size(), done_ ? "" : " (unfinished)", text.size());
    return false;
  }

 private:
  void serve() {
    pollfd fd{ConnectionNumber(x_), POLLIN, 0};
    while (!quit_) {
      if (XPending(x_) == 0) {
        ::poll(&fd, 1, 50);
        continue;
      }
      XEvent event;
      XNextEvent(x_, &event);
      handle(event);
    }
  }

  void handle(const XEvent& event) {
    if (event.type == KeyPress && event.xkey.keycode == vKey_ && (event.xkey.state & ControlMask) != 0) {
      received_.clear();
      incrActive_ = false;
      XConvertSelection(x_, clipboard_, utf8_, property_, window_, event.xkey.time);
      XFlush(x_);
    } else if (event.type == SelectionNotify && event.xselection.property != None) {
      readProperty(true);
    } else if (event.type == PropertyNotify && incrActive_ && event.xproperty.atom == property_ &&
               event.xproperty.state == PropertyNewValue) {
      readProperty(false);
    }
  }

  // Takes the property's value (deleting it asks an INCR owner for more); a
  // zero-length piece ends an INCR transfer.
  void readProperty(bool first) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_, window_, property_, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success) {
      return;
    }
    std::size_t size = items * static_cast<std::size_t>(format / 8);
    bool finished = false;
    if (first && type == incr_) {
      incrActive_ = true;
    } else {
      if (data != nullptr) received_.append(reinterpret_cast<char*>(data), size);
      finished = !incrActive_ || size == 0;
    }
    if (data != nullptr) XFree(data);
    XFlush(x_);
    if (!finished) return;
    incrActive_ = false;
    std::lock_guard lock(mutex_);
    pasted_ = std::move(received_);
    received_.clear();
    done_ = true;
    changed_.notify_all();
  }

  Display* x_;
  Window window_ = 0;
  Atom clipboard_ = 0, utf8_ = 0, incr_ = 0, property_ = 0;
  KeyCode vKey_ = 0;
  std::string received_;
  bool incrActive_ = false;
  std::atomic<bool> quit_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pasted_;
  bool done_ = false;
};

std::string fillTo(const std::vector<std::string>& pieces, std::size_t size) {
  std::string out;
  out.reserve(size + 64);
  for (std::size_t i = 0; out.size() < size; ++i) out += pieces[i % pieces.size()];
  return out;
}

// Prose in ASCII only.
std::string asciiText(std::size_t size) {
  return fillTo({"Hello world, ", "this is dictated text ", "with plain words. "}, size);
}

// Dictation in many scripts: about half the bytes are not ASCII. Already in
// NFC, as dictated text nearly always is.
std::string mixedText(std::size_t size) {
  return fillTo({"Hello world, ", "\u0D15\u0D4A\u0D1A\u0D4D\u0D1A\u0D3F ",
                 "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002", "\U0001F44D\U0001F3FD ", "\uD55C\uAD6D\uC5B4 ",
                 "\u00E9t\u00E9 ", "\u0928\u092E\u0938\u094D\u0924\u0947 ",
                 "\u041F\u0440\u0438\u0432\u0435\u0442 ", "plain words again. "},
                size);
}

std::map<std::string, std::string> helperEnvironment(const std::string& display, const std::string& secret) {
  return {{"TAVU_PLATFORM", "x11"},         {"DISPLAY", display},       {"TAVU_HELPER_SECRET", secret},
          {"DBUS_SESSION_BUS_ADDRESS", ""}, {"AT_SPI_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", ""}};
}

bool okLine(const std::optional<std::string>& line) {
  return line && line->find("\"ok\":true") != std::string::npos;
}

// How long the paste must wait between its key events (key down, 12 ms, key
// up, then the answer): no paste through the helper can answer sooner.
constexpr double kKeyPauseMs = 12.0;

// 1. Median milliseconds of one paste each way, from the request until the
// answer is in and the target holds the text, at each size and kind of text.
void benchPaste(const std::string& display, PasteTarget& target) {
  std::string secret = tavu::test::makeSecret();
  HelperProcess helper({"--stdio"}, helperEnvironment(display, secret));
  helper.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n");
  if (!okLine(helper.readLine())) {
    std::fprintf(stderr, "helper refused the hello\n");
    return;
  }
  // The clipboard the helper keeps for the user is, as it happens, the text
  // the previous xclip round left: as large as the paste, and read whole
  // before the paste. The last row gives the user a small copy instead
  // (made untimed before each helper round), to show what that read costs.
  struct Size {
    const char* name;
    std::size_t bytes;
    int rounds;
    std::size_t userCopyBytes = 0;  // 0: what the previous round left
  };
  const Size sizes[] = {{"1 KB", 1024, 20}, {"1 MB", 1 << 20, 5}, {"10 MB", 10 << 20, 5}};
  const Size smallUserCopy[] = {{"10 MB", 10 << 20, 5, 1024}};
  for (const char* kind : {"ASCII", "mixed", "mixed (user's clipboard a 1 KB copy)"}) {
    const bool small = std::string_view(kind).find("1 KB copy") != std::string_view::npos;
    for (const Size& size : small ? std::span<const Size>(smallUserCopy) : std::span<const Size>(sizes)) {
      const std::string text =
          std::string_view(kind) == "ASCII" ? asciiText(size.bytes) : mixedText(size.bytes);
      const std::string request =
          R"({"v":1,"id":"p","op":"paste","preserveClipboard":true,"text":")" + text + "\"}\n";
      const std::string userCopy = asciiText(size.userCopyBytes);
      std::vector<double> ours, theirs;
      for (int i = 0; i < size.rounds; ++i) {
        if (!userCopy.empty() && run(display, {"xclip", "-selection", "clipboard"}, userCopy) != 0) {
          std::fprintf(stderr, "xclip did not take the user's copy\n");
        }
        target.reset();
        auto start = Clock::now();
        helper.write(request);
        bool ok = okLine(helper.readLine(60s)) && target.waitFor(text.size());
        ours.push_back(msSince(start));
        if (!ok || !target.pasted(text, "helper"))
          std::fprintf(stderr, "helper paste of %s failed\n", size.name);

        target.reset();
        start = Clock::now();
        ok = run(display, {"xclip", "-selection", "clipboard"}, text) == 0 &&
             run(display, {"xdotool", "key", "--delay", "0", "ctrl+v"}, "") == 0 &&
             target.waitFor(text.size());
        theirs.push_back(msSince(start));
        if (!ok || !target.pasted(text, "xclip + xdotool")) {
          std::fprintf(stderr, "xclip + xdotool paste of %s failed\n", size.name);
        }
      }
      const double helperMs = percentile(ours, 0.5), scriptMs = percentile(theirs, 0.5);
      const std::string name =
          std::string("x11 paste ") + size.name + " " + kind + ", until pasted (vs xclip + xdotool)";
      if (size.bytes > 1024) {
        printFigure(name, helperMs, "ms", atMost(scriptMs, "<= baseline"), scriptMs);
        continue;
      }
      printFigure(name, helperMs, "ms", atMost(0.25 * scriptMs, "<= 0.25x baseline"), scriptMs);
      // The target is out of reach while the paste keeps its key pause: the
      // pause alone is this multiple of the baseline. What the helper adds
      // to it is shown beside, derived from the raw figure above.
      printFigure(std::string("x11 paste ") + size.name + " " + kind +
                      ", the key pause every paste keeps (floor, vs the same baseline)",
                  kKeyPauseMs, "ms", {}, scriptMs);
      printFigure(std::string("x11 paste ") + size.name + " " + kind +
                      ", helper time above the key pause (raw figure - 12 ms)",
                  helperMs - kKeyPauseMs, "ms");
    }
  }
  helper.write(R"({"v":1,"id":"bye","op":"shutdown"})"
               "\n");
  helper.wait();
}

// The snapshot side of 2: the clipboard's one representation, read by the
// pasteboard layer, to standard output. Exit status 1 when it is not whole.
int snapshotToStdout(const std::string& display) {
  auto board = tavu::platform::x11::openClipboardPasteboard(display);
  if (!board) return 1;
  std::optional<tavu::PasteboardSnapshot> snapshot = tavu::snapshotPasteboard(*board);
  if (!snapshot || snapshot->size() != 1 || (*snapshot)[0].representations.size() != 1) return 1;
  const auto& bytes = (*snapshot)[0].representations[0].second;
  return tavu::bench::writeAll(1, bytes.data(), bytes.size()) ? 0 : 1;
}

// 2. Median milliseconds to read the whole 20 MB each way, each through a
// process that starts, reads and writes it to a pipe; rounds interleaved.
void benchSnapshot(const std::string& display) {
  std::mt19937_64 random(1);
  std::string image(kSnapshotBytes, '\0');
  for (std::size_t i = 0; i + 8 <= image.size(); i += 8) {
    std::uint64_t word = random();
    std::memcpy(image.data() + i, &word, 8);
  }
  if (run(display, {"xclip", "-selection", "clipboard", "-t", "image/png"}, image) != 0) {
    std::fprintf(stderr, "xclip did not take the image\n");
    return;
  }
  std::vector<double> ours, theirs;
  for (int i = 0; i < kSnapshotRounds; ++i) {
    std::string out;
    auto start = Clock::now();
    int status = run(display, {"/proc/self/exe", "--snapshot-to-stdout", display}, "", &out);
    ours.push_back(msSince(start));
    if (status != 0 || out != image) std::fprintf(stderr, "snapshot incomplete\n");

    start = Clock::now();
    run(display, {"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, "", &out);
    theirs.push_back(msSince(start));
    if (out != image) std::fprintf(stderr, "xclip read differs\n");
  }
  double helperMs = percentile(ours, 0.5), xclipMs = percentile(theirs, 0.5);
  printFigure("x11 20 MB snapshot p50, process and pipe (vs xclip -o)", helperMs, "ms",
              atMost(1.5 * xclipMs, "<= 1.5x baseline"), xclipMs);
}

// 3. Milliseconds from XTestFakeKeyEvent to the line, per event, and the CPU
// the tap spends per event against a one-thread XInput 2 listener that hears
// the same events at the same time (so load on the machine falls on both).
void benchKeyTap(const std::string& display, Display* x) {
  std::string secret = tavu::test::makeSecret();
  HelperProcess tap({"--keytap"}, helperEnvironment(display, secret));
  tap.write(R"({"secret":")" + secret + "\"}\n");
  std::optional<std::string> ready = tap.readLine();
  if (!ready || ready->find("\"ready\"") == std::string::npos) {
    std::fprintf(stderr, "key tap did not start\n");
    return;
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  tavu::bench::ChildProcess listener(std::string(TAVU_BENCH_DIR) + "/xi2_listener", {});
  std::string line;
  const bool listening = listener.readLine(&line) && line == "ready";
  if (!listening) std::fprintf(stderr, "xi2_listener did not start: no baseline\n");
  KeyCode key = XKeysymToKeycode(x, XK_a);
  std::vector<double> latencies;
  const double cpuBefore = tavu::bench::processCpuNs(tap.pid());
  const double listenerBefore = listener.cpuNs();
  for (int i = 0; i < kTapEvents; ++i) {
    bool down = i % 2 == 0;
    auto start = Clock::now();
    XTestFakeKeyEvent(x, key, down ? True : False, CurrentTime);
    XFlush(x);
    std::optional<std::string> reported = tap.readLine(5s);
    latencies.push_back(msSince(start));
    if (!reported || reported->find(down ? "keydown" : "keyup") == std::string::npos) {
      std::fprintf(stderr, "unexpected key-tap line: %s\n", reported ? reported->c_str() : "(none)");
      return;
    }
    std::this_thread::sleep_for(1ms);  // events one at a time, not a burst
  }
  // Everything each spent over the events, idle waits between them
  // included: what a user pays per keystroke.
  const double cpuUsPerEvent = (tavu::bench::processCpuNs(tap.pid()) - cpuBefore) / 1000 / kTapEvents;
  int heard = 0;
  while (listening && heard < kTapEvents && listener.readLine()) ++heard;
  const double listenerUsPerEvent = (listener.cpuNs() - listenerBefore) / 1000 / kTapEvents;
  tap.write(R"({"op":"shutdown"})"
            "\n");
  tap.wait();
  const std::string name =
      "x11 key tap, helper CPU per reported event, all threads (vs one-thread XI2 listener)";
  if (listening && heard == kTapEvents) {
    printFigure(name, cpuUsPerEvent, "us", atMost(15, "<= 15 us"), listenerUsPerEvent);
  } else {
    printFigure(name, cpuUsPerEvent, "us", atMost(15, "<= 15 us"));
  }
  double p50 = percentile(latencies, 0.5), p99 = percentile(latencies, 0.99);
  printFigure("x11 key tap, XTest event to line p50", p50, "ms", atMost(1.0, "< 1 ms"));
  printFigure("x11 key tap, XTest event to line p99", p99, "ms");
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 3 && std::string(argv[1]) == "--snapshot-to-stdout") return snapshotToStdout(argv[2]);
  tavu::test::XvfbServer xvfb;
  if (!xvfb.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(xvfb.display().c_str()), XCloseDisplay);
  if (!x) return 1;
  PasteTarget target(xvfb.display());
  if (!target.ok()) return 1;
  benchPaste(xvfb.display(), target);
  benchSnapshot(xvfb.display());
  benchKeyTap(xvfb.display(), x.get());
  return 0;
}
