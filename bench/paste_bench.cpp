// Cost of a paste beyond its mandated pauses, and of saving and giving back
// the user's clipboard, for clipboards of 1 MB and 50 MB. Printed against
// their targets:
//   - handlePasteRequest overhead (1 KB of text, 1 MB clipboard) < 100 us;
//   - snapshot + restore within 3x of a memcpy of the same bytes;
//   - peak memory of a paste and its restore < 2x the clipboard + 8 MB.
// The fake platform's sleeps only move its clock, so every microsecond
// measured is the helper's own work (plus the fake's call log).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/figure_line.h"
#include "paste/paste_request.h"
#include "paste/pasteboard_snapshot.h"
#include "tests/fake/fake_platform.h"
#include "wire/helper_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavu::fake::FakePlatform;
using tavu::platform::Bytes;

constexpr std::size_t kMegabyte = 1 << 20;

// A user's clipboard of `size` bytes: one item with a large image-like type
// and a short plain-text type, as a copy from an editor would give.
void putUserClipboard(FakePlatform& fake, std::size_t size) {
  Bytes image(size);
  for (std::size_t i = 0; i < size; i += 4096) image[i] = static_cast<std::uint8_t>(i >> 12);
  // Built by moves: an initializer list would copy the bytes twice.
  tavu::fake::FakePasteboard::Item item;
  item.emplace_back("public.png", std::move(image));
  item.emplace_back(tavu::platform::kPlainTextType, Bytes{'c', 'a', 'p', 't'});
  std::vector<tavu::fake::FakePasteboard::Item> items;
  items.push_back(std::move(item));
  fake.general.userCopy(std::move(items));
}

tavu::HelperRequest pasteRequest() {
  tavu::HelperRequest request;
  request.v = 1;
  request.id = "bench";
  request.op = "paste";
  std::string text;
  while (text.size() < 1024) text += "Dictated words, caf\u00e9 and \u0D15\u0D4A. ";
  request.text = text.substr(0, 1024);
  return request;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The handler's wall time per paste; the restore runs afterwards, untimed.
double pasteOverheadUs(std::size_t clipboardSize, int rounds) {
  FakePlatform fake;
  tavu::HelperState state;
  tavu::HelperRequest request = pasteRequest();
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    putUserClipboard(fake, clipboardSize);
    fake.calls.clear();
    auto start = Clock::now();
    tavu::Response response = tavu::handlePasteRequest(fake, request, state);
    samples.push_back(microsecondsSince(start));
    if (!std::get<bool>(*response.find("ok"))) std::fprintf(stderr, "paste failed\n");
    fake.runAllTimers();
  }
  return medianOf(samples);
}

// Snapshot and restore of the clipboard, against copying its bytes once.
struct CopyFigures {
  double snapshotRestoreUs;
  double memcpyUs;
};

CopyFigures snapshotRestoreVsMemcpy(std::size_t clipboardSize, int rounds) {
  FakePlatform fake;
  std::vector<double> saved, copied;
  const Bytes source(clipboardSize, 1);
  for (int i = 0; i < rounds; ++i) {
    putUserClipboard(fake, clipboardSize);
    auto start = Clock::now();
    tavu::PasteboardSnapshot snapshot =
        tavu::snapshotPasteboard(fake.general).value_or(tavu::PasteboardSnapshot{});
    tavu::restoreSnapshot(std::move(snapshot), fake.general);
    saved.push_back(microsecondsSince(start));

    // The same bytes copied once into a fresh buffer (allocation + memcpy),
    // the least any snapshot must do, in the same allocator state.
    start = Clock::now();
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[source.size()]);
    std::memcpy(copy.get(), source.data(), source.size());
    copied.push_back(microsecondsSince(start));
    if (copy[clipboardSize - 1] != 1) std::fprintf(stderr, "copy lost\n");
  }
  return {medianOf(saved), medianOf(copied)};
}

long maxResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Peak resident growth of one paste and its restore, from before the
// clipboard existed; measured in a child so the figure is its own.
double peakMegabytes(std::size_t clipboardSize) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    long before = maxResidentKb();
    {
      FakePlatform fake;
      tavu::HelperState state;
      putUserClipboard(fake, clipboardSize);
      tavu::handlePasteRequest(fake, pasteRequest(), state);
      fake.runAllTimers();
    }
    double grown = static_cast<double>(maxResidentKb() - before) / 1024.0;
    ssize_t written = write(fds[1], &grown, sizeof grown);
    _exit(written == sizeof grown ? 0 : 1);
  }
  close(fds[1]);
  double grown = -1;
  if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return grown;
}

}  // namespace

int main(int argc, char** argv) {
  using tavu::bench::atMost;
  using tavu::bench::printFigure;
  // --quick: fewer rounds, for a first look.
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  struct Size {
    const char* label;
    std::size_t bytes;
    int rounds;
  };
  const Size sizes[] = {{"1 MB", kMegabyte, quick ? 50 : 200}, {"50 MB", 50 * kMegabyte, quick ? 3 : 9}};
  // First, while this process is still small: a child's resident peak
  // starts from what it inherits.
  for (const Size& size : sizes) {
    double clipboardMb = static_cast<double>(size.bytes) / kMegabyte;
    double limit = 2 * clipboardMb + 8;
    char target[32];
    std::snprintf(target, sizeof target, "< %.0f MB", limit);
    printFigure(std::string("peak memory of paste + restore, ") + size.label + " clipboard",
                peakMegabytes(size.bytes), "MB", atMost(limit, target));
  }
  for (const Size& size : sizes) {
    std::string label = size.label;
    CopyFigures figures = snapshotRestoreVsMemcpy(size.bytes, size.rounds);
    double overhead = pasteOverheadUs(size.bytes, size.rounds);
    printFigure("snapshot + restore, " + label + " (vs malloc + memcpy)", figures.snapshotRestoreUs, "us",
                atMost(3 * figures.memcpyUs, "<= 3x baseline"), figures.memcpyUs);
    if (size.bytes == kMegabyte) {
      printFigure("paste overhead, 1 KB text, " + label + " clipboard", overhead, "us",
                  atMost(100, "< 100 us"));
    } else {
      // No fixed target: the one copy of the clipboard dominates.
      printFigure("paste overhead, 1 KB text, " + label + " clipboard (vs malloc + memcpy)", overhead, "us",
                  {}, figures.memcpyUs);
    }
  }
  return 0;
}
