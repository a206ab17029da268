// The helper on a private headless sway (tests/wayland/run-under-sway.sh)
// against what a user would otherwise script there, in interleaved rounds so
// that both meet the same load:
//  1. a paste through the binary over pipes (text onto the clipboard and
//     Control-V into a focused GTK 3 window), measured raw, against
//     `wl-copy` + `wtype -M ctrl v -m ctrl` run as processes, also raw;
//  2. a 20 MB clipboard snapshot read by the pasteboard layer in a process
//     of its own that writes what it saved to a pipe (this program, started
//     again with --snapshot-to-stdout), against `wl-paste --type T` of the
//     same data for every type T the owner offers, as the helper keeps them
//     all: process start, read and copy out on both sides. An image offered
//     as one type, and text, which wl-copy offers as five;
//  3. the other half of a borrowed clipboard: `wl-paste` reading a 20 MB
//     image the pasteboard layer gives back, against one `wl-copy` holds.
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
#include "platform/wayland/wayland_mime_types.h"
#include "platform/wayland/wayland_platform.h"
#include "tests/process/helper_process.h"
#include "tests/wayland/wayland_peers.h"
#include "tests/wayland/wayland_windows.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavu::bench::atLeast;
using tavu::bench::atMost;
using tavu::bench::printFigure;
using tavu::test::HelperProcess;
using tavu::test::runProgram;

constexpr int kPasteRounds = 30;
constexpr int kSnapshotRounds = 9;
constexpr int kTextSnapshotRounds = 5;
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
  auto pasteOurs = [&](int round, std::vector<double>& times) {
    std::string text = "dictated " + std::to_string(round) + " ";
    auto start = Clock::now();
    helper.write(R"({"v":1,"id":"p","op":"paste","preserveClipboard":false,"text":")" + text + "\"}\n");
    bool ok = okLine(helper.readLine());
    times.push_back(msSince(start));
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
      pasteOurs(round, ours);
      pasteTheirs(round);
    } else {
      pasteTheirs(round);
      pasteOurs(round, ours);
    }
  }
  // Dictation often comes in quick succession: pastes right after one
  // another, each answered before the next is asked for. Each clipboard
  // change after a paste waits until the window has read the paste before.
  std::vector<double> inARow;
  for (int round = kPasteRounds; round < 2 * kPasteRounds; ++round) {
    pasteOurs(round, inARow);
  }
  // How many of each side's texts reached the window: a generated keymap
  // (wtype's) is misread by GTK, whose next key may then be lost as well.
  tavu::test::eventually([&] {
    return window.text().find("dictated " + std::to_string(2 * kPasteRounds - 1)) != std::string::npos;
  });
  const std::string landed = window.text();
  int oursLanded = 0, theirsLanded = 0, inARowLanded = 0;
  for (int round = 0; round < kPasteRounds; ++round) {
    oursLanded += landed.find("dictated " + std::to_string(round) + " ") != std::string::npos ? 1 : 0;
    theirsLanded += landed.find("scripted " + std::to_string(round) + " ") != std::string::npos ? 1 : 0;
    inARowLanded +=
        landed.find("dictated " + std::to_string(kPasteRounds + round) + " ") != std::string::npos ? 1 : 0;
  }
  if (oursLanded + inARowLanded < 2 * kPasteRounds)
    std::fprintf(stderr, "the window holds: %s\n", landed.c_str());
  helper.write(R"({"v":1,"id":"bye","op":"shutdown"})"
               "\n");
  helper.wait();
  double helperMs = percentile(ours, 0.5), scriptMs = percentile(theirs, 0.5);
  printFigure("wayland paste p50, raw (vs wl-copy + wtype, raw)", helperMs, "ms",
              atMost(scriptMs, "<= baseline"), scriptMs);
  printFigure("wayland paste p90, raw", percentile(ours, 0.9), "ms");
  printFigure("wayland pastes that reached the GTK 3 window (of " + std::to_string(kPasteRounds) + ")",
              oursLanded, "pastes", {}, theirsLanded);
  printFigure("wayland paste p50, each right after the helper's last (vs wl-copy + wtype, raw)",
              percentile(inARow, 0.5), "ms", atMost(scriptMs, "<= baseline"), scriptMs);
  printFigure("wayland paste p90, each right after the helper's last", percentile(inARow, 0.9), "ms");
  printFigure(
      "wayland pastes in a row that reached the GTK 3 window (of " + std::to_string(kPasteRounds) + ")",
      inARowLanded, "pastes", atLeast(kPasteRounds, "all"));
  return true;
}

// The snapshot side of 2: every representation the pasteboard layer saved,
// one after another, to standard output. Exit status 1 when there is none.
int snapshotToStdout() {
  tavu::platform::wayland::WaylandStart start = tavu::platform::wayland::makeWaylandPlatform();
  if (!start.platform) return 1;
  std::optional<tavu::PasteboardSnapshot> snapshot =
      tavu::snapshotPasteboard(start.platform->generalPasteboard());
  if (!snapshot || snapshot->empty()) return 1;
  for (const tavu::SavedPasteboardItem& item : *snapshot) {
    for (const auto& [type, bytes] : item.representations) {
      if (!tavu::bench::writeAll(1, bytes.data(), bytes.size())) return 1;
    }
  }
  return 0;
}

// What the helper's snapshot of `data` offered as `mimeTypes` writes out:
// the bytes once per type it saves.
std::string savedCopies(const std::string& data, const std::vector<std::string>& mimeTypes) {
  std::string out;
  for (std::size_t i = 0; i < tavu::platform::wayland::typesForMimeTypes(mimeTypes).size(); ++i) out += data;
  return out;
}

// 2. Median milliseconds to read the whole clipboard each way, through
// processes that start, read and write it to a pipe; rounds interleaved,
// each side first in every other round. The helper saves every type the
// owner offers, since its restore gives each back byte for byte, so the
// baseline reads every offered type as well: one wl-paste per type.
bool benchSnapshot(const std::string& what, const std::vector<std::string>& copyCommand,
                   const std::string& data, int rounds) {
  if (runProgram(copyCommand, data, false).status != 0) {
    std::fprintf(stderr, "%s did not take the %s\n", copyCommand.front().c_str(), what.c_str());
    return false;
  }
  const std::vector<std::string> offered = tavu::test::wlPasteTypes();
  const std::string expected = savedCopies(data, offered);
  std::vector<double> ours, theirs;
  auto snapshotOurs = [&] {
    auto begin = Clock::now();
    tavu::test::ProgramResult snapshot = runProgram({"/proc/self/exe", "--snapshot-to-stdout"}, "", true);
    ours.push_back(msSince(begin));
    if (snapshot.status != 0 || snapshot.out != expected) std::fprintf(stderr, "snapshot incomplete\n");
  };
  auto pasteTheirs = [&] {
    auto begin = Clock::now();
    bool same = true;
    for (const std::string& type : offered) same = tavu::test::wlPaste(type) == data && same;
    theirs.push_back(msSince(begin));
    if (!same) std::fprintf(stderr, "wl-paste read differs\n");
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      snapshotOurs();
      pasteTheirs();
    } else {
      pasteTheirs();
      snapshotOurs();
    }
  }
  double helperMs = percentile(ours, 0.5), wlPasteMs = percentile(theirs, 0.5);
  printFigure("wayland 20 MB " + what + " snapshot p50, process and pipe (vs a wl-paste per offered type)",
              helperMs, "ms", atMost(1.5 * wlPasteMs, "<= 1.5x baseline"), wlPasteMs);
  // Plain text is saved apart from the MIME type it is read from, which is
  // read once for both.
  printFigure(
      "wayland 20 MB " + what + " snapshot: types the helper saves (vs offered types, each read once)",
      static_cast<double>(tavu::platform::wayland::typesForMimeTypes(offered).size()), "types", {},
      static_cast<double>(offered.size()));
  return true;
}

// 3. Median milliseconds for `wl-paste` to read a 20 MB image that the
// pasteboard layer gives back (as a restore does), against the same image
// held by `wl-copy`; rounds interleaved, putting it in place is not timed.
bool benchServe(const std::string& image) {
  tavu::platform::wayland::WaylandStart start = tavu::platform::wayland::makeWaylandPlatform();
  if (!start.platform) {
    std::fprintf(stderr, "no Wayland platform: %s\n", start.failure.c_str());
    return false;
  }
  tavu::platform::Pasteboard& board = start.platform->generalPasteboard();
  std::vector<double> ours, theirs;
  auto readBack = [&](std::vector<double>& into) {
    auto begin = Clock::now();
    std::optional<std::string> out = tavu::test::wlPaste("image/png");
    into.push_back(msSince(begin));
    if (out != image) std::fprintf(stderr, "wl-paste read differs\n");
  };
  auto servedByUs = [&] {
    tavu::PasteboardSnapshot saved(1);
    saved[0].representations.emplace_back("image/png", tavu::platform::Bytes(image.begin(), image.end()));
    tavu::restoreSnapshot(std::move(saved), board);
    readBack(ours);
  };
  auto servedByWlCopy = [&] {
    if (!tavu::test::wlCopy("image/png", image)) std::fprintf(stderr, "wl-copy did not take the image\n");
    readBack(theirs);
  };
  for (int round = 0; round < kSnapshotRounds; ++round) {
    if (round % 2 == 0) {
      servedByUs();
      servedByWlCopy();
    } else {
      servedByWlCopy();
      servedByUs();
    }
  }
  board.releaseGlobally();
  double helperMs = percentile(ours, 0.5), wlCopyMs = percentile(theirs, 0.5);
  printFigure("wayland 20 MB image given back, read by wl-paste p50 (vs held by wl-copy)", helperMs, "ms",
              atMost(1.5 * wlCopyMs, "<= 1.5x baseline"), wlCopyMs);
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
  const std::string image = tavu::test::binaryBytes(kSnapshotBytes);
  bool snapshot = benchSnapshot("image", {"wl-copy", "--type", "image/png"}, image, kSnapshotRounds);
  // Text is offered under five MIME types, each of which the helper keeps.
  const std::string text(kSnapshotBytes, 'x');
  snapshot = benchSnapshot("text", {"wl-copy"}, text, kTextSnapshotRounds) && snapshot;
  bool served = benchServe(image);
  return pasted && snapshot && served ? 0 : 1;
}
