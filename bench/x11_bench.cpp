// The helper on a private Xvfb against what a user would otherwise script:
//  1. a paste through the binary over pipes (text into CLIPBOARD and
//     Control-V into a focused window of ours), less the 12 ms the paste
//     must wait between key down and key up, against
//     `xclip -selection clipboard` + `xdotool key ctrl+v` run as processes;
//  2. a 20 MB clipboard snapshot read by the pasteboard layer in-process
//     against `xclip -o -t image/png` of the same data;
//  3. the key-tap latency from an XTest key event sent by a connection of
//     ours to the JSON line out of `--keytap`.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

constexpr double kKeyUpPauseMs = 12.0;  // the paste's own pause between key down and up
constexpr int kPasteRounds = 40;
constexpr int kSnapshotRounds = 5;
constexpr std::size_t kSnapshotBytes = 20 * 1024 * 1024;
constexpr int kTapEvents = 1000;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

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

// A mapped window of ours holding the keyboard focus: the paste target.
Window focusedWindow(Display* display) {
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  XSelectInput(display, window, StructureNotifyMask);  // the keys it gets are not read
  XMapWindow(display, window);
  XEvent event;
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  return window;
}

std::map<std::string, std::string> helperEnvironment(const std::string& display, const std::string& secret) {
  return {{"TAVU_PLATFORM", "x11"},         {"DISPLAY", display},       {"TAVU_HELPER_SECRET", secret},
          {"DBUS_SESSION_BUS_ADDRESS", ""}, {"AT_SPI_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", ""}};
}

bool okLine(const std::optional<std::string>& line) {
  return line && line->find("\"ok\":true") != std::string::npos;
}

// 1. Median milliseconds of one paste each way.
void benchPaste(const std::string& display) {
  std::string secret = tavu::test::makeSecret();
  HelperProcess helper({"--stdio"}, helperEnvironment(display, secret));
  helper.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n");
  if (!okLine(helper.readLine())) {
    std::fprintf(stderr, "helper refused the hello\n");
    return;
  }
  std::vector<double> ours, theirs;
  for (int i = 0; i < kPasteRounds; ++i) {
    std::string text = "dictated text " + std::to_string(i);
    auto start = Clock::now();
    helper.write(R"({"v":1,"id":"p","op":"paste","preserveClipboard":false,"text":")" + text + "\"}\n");
    bool ok = okLine(helper.readLine());
    ours.push_back(msSince(start) - kKeyUpPauseMs);
    if (!ok) std::fprintf(stderr, "helper paste failed\n");
  }
  for (int i = 0; i < kPasteRounds; ++i) {
    std::string text = "scripted text " + std::to_string(i);
    auto start = Clock::now();
    bool ok = run(display, {"xclip", "-selection", "clipboard"}, text) == 0 &&
              run(display, {"xdotool", "key", "ctrl+v"}, "") == 0;
    theirs.push_back(msSince(start));
    if (!ok) std::fprintf(stderr, "xclip + xdotool failed\n");
  }
  helper.write(R"({"v":1,"id":"bye","op":"shutdown"})"
               "\n");
  helper.wait();
  double helperMs = percentile(ours, 0.5), scriptMs = percentile(theirs, 0.5);
  printFigure("x11 paste p50, less the 12 ms key pause (vs xclip + xdotool)", helperMs, "ms",
              atMost(scriptMs / 10, ">= 10x faster"), scriptMs);
}

// 2. Median milliseconds to read the whole 20 MB each way.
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
  auto board = tavu::platform::x11::openClipboardPasteboard(display);
  if (!board) return;
  std::vector<double> ours, theirs;
  for (int i = 0; i < kSnapshotRounds; ++i) {
    auto start = Clock::now();
    tavu::PasteboardSnapshot snapshot = tavu::snapshotPasteboard(*board).value_or(tavu::PasteboardSnapshot{});
    ours.push_back(msSince(start));
    bool whole = snapshot.size() == 1 && snapshot[0].representations.size() == 1 &&
                 snapshot[0].representations[0].second.size() == image.size();
    if (!whole) std::fprintf(stderr, "snapshot incomplete\n");

    std::string out;
    start = Clock::now();
    run(display, {"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, "", &out);
    theirs.push_back(msSince(start));
    if (out != image) std::fprintf(stderr, "xclip read differs\n");
  }
  double helperMs = percentile(ours, 0.5), xclipMs = percentile(theirs, 0.5);
  printFigure("x11 20 MB snapshot p50 (vs xclip -o)", helperMs, "ms",
              atMost(1.5 * xclipMs, "<= 1.5x baseline"), xclipMs);
}

// 3. Milliseconds from XTestFakeKeyEvent to the line, per event.
void benchKeyTap(const std::string& display, Display* x) {
  std::string secret = tavu::test::makeSecret();
  HelperProcess tap({"--keytap"}, helperEnvironment(display, secret));
  tap.write(R"({"secret":")" + secret + "\"}\n");
  std::optional<std::string> ready = tap.readLine();
  if (!ready || ready->find("\"ready\"") == std::string::npos) {
    std::fprintf(stderr, "key tap did not start\n");
    return;
  }
  KeyCode key = XKeysymToKeycode(x, XK_a);
  std::vector<double> latencies;
  for (int i = 0; i < kTapEvents; ++i) {
    bool down = i % 2 == 0;
    auto start = Clock::now();
    XTestFakeKeyEvent(x, key, down ? True : False, CurrentTime);
    XFlush(x);
    std::optional<std::string> line = tap.readLine(5s);
    latencies.push_back(msSince(start));
    if (!line || line->find(down ? "keydown" : "keyup") == std::string::npos) {
      std::fprintf(stderr, "unexpected key-tap line: %s\n", line ? line->c_str() : "(none)");
      return;
    }
    std::this_thread::sleep_for(1ms);  // events one at a time, not a burst
  }
  tap.write(R"({"op":"shutdown"})"
            "\n");
  tap.wait();
  double p50 = percentile(latencies, 0.5), p99 = percentile(latencies, 0.99);
  printFigure("x11 key tap, XTest event to line p50", p50, "ms", atMost(1.0, "< 1 ms"));
  printFigure("x11 key tap, XTest event to line p99", p99, "ms");
}

}  // namespace

int main() {
  ::signal(SIGPIPE, SIG_IGN);
  tavu::test::XvfbServer xvfb;
  if (!xvfb.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(xvfb.display().c_str()), XCloseDisplay);
  if (!x) return 1;
  focusedWindow(x.get());
  benchPaste(xvfb.display());
  benchSnapshot(xvfb.display());
  benchKeyTap(xvfb.display(), x.get());
  return 0;
}
