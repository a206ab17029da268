// The helper on a private headless sway (tests/wayland/run-under-sway.sh)
// against what a user would otherwise script there, in interleaved rounds so
// that both meet the same load:
//  1. a paste through the binary over pipes (text onto the clipboard and
//     Control-V into a focused GTK 3 window), measured raw, against
//     `wl-copy` + `wtype -M ctrl v -m ctrl` run as processes, also raw;
//  2. a 20 MB clipboard snapshot read by the pasteboard layer in a process
//     of its own that writes it to a pipe (this program, started again with
//     --snapshot-to-stdout), against `wl-paste --type image/png` of the same
//     data: process start, read and copy out on both sides.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/child_process.h"
#include "bench/figure_line.h"
#include "paste/pasteboard_snapshot.h"
#include "platform/wayland/wayland_platform.h"
#include "tests/process/helper_process.h"
#include "tests/wayland/wayland_peers.h"
#include "tests/wayland/wayland_windows.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavu::bench::atMost;
using tavu::bench::printFigure;
using tavu::test::HelperProcess;
using tavu::test::runProgram;

constexpr int kPasteRounds = 30;
constexpr int kSnapshotRounds = 5;
constexpr std::size_t kSnapshotBytes = 20 * 1024 * 1024;

using tavu::bench::msSince;
using tavu::bench::percentile;

bool okLine(const std::optional<std::string>& line) {
  return line && line->find("\"ok\":true") != std::string::npos;
}

// 1. Median milliseconds of one paste each way, rounds interleaved and each
// side first in every other round.
bool benchPaste() {
  std::string secret = tavu::test::makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_PLATFORM", "wayland"}, {"TAVU_HELPER_SECRET", secret}});
  helper.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n");
  if (!okLine(helper.readLine())) {
    std::fprintf(stderr, "helper refused the hello\n");
    return false;
  }
  // The helper's virtual keyboard gives the window keyboard focus.
  tavu::test::GtkTextWindow window("3", "tavu.bench");
  if (!window.ready()) {
    std::fprintf(stderr, "the GTK window did not get focus\n");
    return false;
  }
  std::vector<double> ours, theirs;
  auto pasteOurs = [&](int round) {
    std::string text = "dictated " + std::to_string(round) + " ";
    auto start = Clock::now();
    helper.write(R"({"v":1,"id":"p","op":"paste","preserveClipboard":false,"text":")" + text + "\"}\n");
    bool ok = okLine(helper.readLine());
    ours.push_back(msSince(start));
    if (!ok) std::fprintf(stderr, "helper paste failed\n");
  };
  auto pasteTheirs = [&](int round) {
    std::string text = "scripted " + std::to_string(round) + " ";
    auto start = Clock::now();
    bool ok = runProgram({"wl-copy", "--", text}, "", false).status == 0 &&
              runProgram({"wtype", "-M", "ctrl", "v", "-m", "ctrl"}, "", false).status == 0;
    theirs.push_back(msSince(start));
    if (!ok) std::fprintf(stderr, "wl-copy + wtype failed\n");
  };
  for (int round = 0; round < kPasteRounds; ++round) {
    if (round % 2 == 0) {
      pasteOurs(round);
      pasteTheirs(round);
    } else {
      pasteTheirs(round);
      pasteOurs(round);
    }
  }
  // How many of each side's texts reached the window: a generated keymap
  // (wtype's) is misread by GTK, whose next key may then be lost as well.
  tavu::test::eventually([&] {
    return window.text().find("dictated " + std::to_string(kPasteRounds - 1)) != std::string::npos;
  });
  const std::string landed = window.text();
  int oursLanded = 0, theirsLanded = 0;
  for (int round = 0; round < kPasteRounds; ++round) {
    oursLanded += landed.find("dictated " + std::to_string(round) + " ") != std::string::npos ? 1 : 0;
    theirsLanded += landed.find("scripted " + std::to_string(round) + " ") != std::string::npos ? 1 : 0;
  }
  helper.write(R"({"v":1,"id":"bye","op":"shutdown"})"
               "\n");
  helper.wait();
  double helperMs = percentile(ours, 0.5), scriptMs = percentile(theirs, 0.5);
  printFigure("wayland paste p50, raw (vs wl-copy + wtype, raw)", helperMs, "ms",
              atMost(scriptMs, "<= baseline"), scriptMs);
  printFigure("wayland paste p90, raw", percentile(ours, 0.9), "ms");
  printFigure("wayland pastes that reached the GTK 3 window (of " + std::to_string(kPasteRounds) + ")",
              oursLanded, "pastes", {}, theirsLanded);
  return true;
}

// The snapshot side of 2: the clipboard's first representation, read by the
// pasteboard layer, to standard output. Exit status 1 when there is none.
int snapshotToStdout() {
  tavu::platform::wayland::WaylandStart start = tavu::platform::wayland::makeWaylandPlatform();
  if (!start.platform) return 1;
  std::optional<tavu::PasteboardSnapshot> snapshot =
      tavu::snapshotPasteboard(start.platform->generalPasteboard());
  if (!snapshot || snapshot->empty() || (*snapshot)[0].representations.empty()) return 1;
  const auto& bytes = (*snapshot)[0].representations[0].second;
  return tavu::bench::writeAll(1, bytes.data(), bytes.size()) ? 0 : 1;
}

// 2. Median milliseconds to read the whole 20 MB each way, each through a
// process that starts, reads and writes it to a pipe; rounds interleaved.
bool benchSnapshot() {
  const std::string image = tavu::test::binaryBytes(kSnapshotBytes);
  if (!tavu::test::wlCopy("image/png", image)) {
    std::fprintf(stderr, "wl-copy did not take the image\n");
    return false;
  }
  std::vector<double> ours, theirs;
  for (int i = 0; i < kSnapshotRounds; ++i) {
    auto begin = Clock::now();
    tavu::test::ProgramResult snapshot = runProgram({"/proc/self/exe", "--snapshot-to-stdout"}, "", true);
    ours.push_back(msSince(begin));
    if (snapshot.status != 0 || snapshot.out != image) std::fprintf(stderr, "snapshot incomplete\n");

    begin = Clock::now();
    std::optional<std::string> out = tavu::test::wlPaste("image/png");
    theirs.push_back(msSince(begin));
    if (out != image) std::fprintf(stderr, "wl-paste read differs\n");
  }
  double helperMs = percentile(ours, 0.5), wlPasteMs = percentile(theirs, 0.5);
  printFigure("wayland 20 MB snapshot p50, process and pipe (vs wl-paste)", helperMs, "ms",
              atMost(1.5 * wlPasteMs, "<= 1.5x baseline"), wlPasteMs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && std::string(argv[1]) == "--snapshot-to-stdout") return snapshotToStdout();
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::printf("no Wayland session (run it under tests/wayland/run-under-sway.sh)\n");
    return 77;
  }
  bool pasted = benchPaste();
  bool snapshot = benchSnapshot();
  return pasted && snapshot ? 0 : 1;
}
