// Cost of the key-tap callback per event, from the event to its line written:
// a million mixed events through a fake tap, once into a counting sink and
// once to /dev/null through the real writer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "bench/figure_line.h"
#include "keytap/keytap_session.h"
#include "keytap/tap_callback.h"
#include "tests/fake/fake_platform.h"
#include "wire/json_line_writer.h"

namespace {

using tavu::platform::EventType;
namespace p = tavu::platform;

constexpr double kTargetNs = 5000;
constexpr std::size_t kEvents = 1'000'000;

struct Event {
  EventType type;
  std::int64_t vk;
  std::uint64_t flags;
};

// Typing with modifiers: Shift and Command chords, auto-repeat, Caps Lock, a
// missed release swept by another modifier, Fn, and clicks.
std::vector<Event> mixedEvents() {
  const Event pattern[] = {
      {EventType::kKeyDown, 0, 0},
      {EventType::kKeyUp, 0, 0},
      {EventType::kFlagsChanged, 56, p::kFlagShift},
      {EventType::kKeyDown, 1, p::kFlagShift},
      {EventType::kKeyDown, 1, p::kFlagShift},
      {EventType::kKeyUp, 1, p::kFlagShift},
      {EventType::kFlagsChanged, 56, 0},
      {EventType::kFlagsChanged, 55, p::kFlagCommand},
      {EventType::kKeyDown, 9, p::kFlagCommand},
      {EventType::kKeyUp, 9, p::kFlagCommand},
      {EventType::kFlagsChanged, 58, p::kFlagOption},  // Command's release was missed
      {EventType::kFlagsChanged, 58, 0},
      {EventType::kFlagsChanged, 57, 0x10000},
      {EventType::kFlagsChanged, 63, p::kFlagSecondaryFn},
      {EventType::kFlagsChanged, 63, 0},
      {EventType::kLeftMouseDown, 0, 0},
  };
  std::vector<Event> events;
  events.reserve(kEvents);
  while (events.size() < kEvents) events.push_back(pattern[events.size() % std::size(pattern)]);
  return events;
}

struct PerEvent {
  double wallNs;
  double cpuNs;  // this thread's CPU time: what a loaded shared machine does not inflate
};

double threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Feeds every event through the installed tap; gives the cost per event.
PerEvent feed(tavu::fake::FakePlatform& fake, const std::vector<Event>& events) {
  auto start = std::chrono::steady_clock::now();
  double cpuStart = threadCpuNs();
  for (const Event& e : events) fake.deliver(e.type, e.vk, e.flags);
  double cpu = threadCpuNs() - cpuStart;
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto n = static_cast<double>(events.size());
  return {std::chrono::duration<double, std::nano>(elapsed).count() / n, cpu / n};
}

struct Rig {
  explicit Rig(tavu::JsonLineWriter& out) : state(fake, out) {
    state.eventTap = fake.createEventTap(tavu::kKeyTapEventMask, &tavu::tapCallback, &state);
  }
  tavu::fake::FakePlatform fake;
  tavu::KeyTapState state;
};

// Best of several passes, so a neighbour's burst on a shared machine does not
// decide the figure.
PerEvent bestOf(int passes, Rig& rig, const std::vector<Event>& events) {
  PerEvent best{1e18, 1e18};
  for (int pass = 0; pass < passes; ++pass) {
    PerEvent run = feed(rig.fake, events);
    best.wallNs = std::min(best.wallNs, run.wallNs);
    best.cpuNs = std::min(best.cpuNs, run.cpuNs);
  }
  return best;
}

// Wall time is what the user sees; this thread's CPU time is what a loaded
// shared machine does not inflate.
void printFigures(const std::string& what, PerEvent cost) {
  auto target = tavu::bench::atMost(kTargetNs, "< 5000 ns/event");
  tavu::bench::printFigure("keytap callback, " + what + ", wall", cost.wallNs, "ns/event", target);
  tavu::bench::printFigure("keytap callback, " + what + ", cpu", cost.cpuNs, "ns/event", target);
}

void runFigures(int passes) {
  auto events = mixedEvents();
  std::size_t lines = 0;
  {
    tavu::JsonLineWriter counting([&](std::string_view) { ++lines; });
    Rig rig(counting);
    PerEvent cost = bestOf(passes, rig, events);
    lines /= static_cast<std::size_t>(passes);
    std::printf("keytap callback: %zu events gave %zu lines\n", kEvents, lines);
    printFigures("counting sink", cost);
  }
  {
    // The real writer, one write(2) per line, with standard output on /dev/null.
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    tavu::JsonLineWriter out;
    Rig rig(out);
    PerEvent cost = bestOf(passes, rig, events);
    ::dup2(saved, STDOUT_FILENO);
    ::close(null);
    ::close(saved);
    printFigures("write to /dev/null", cost);
  }
}

void BM_TapCallbackCountingSink(benchmark::State& bench) {
  auto events = mixedEvents();
  std::size_t lines = 0;
  tavu::JsonLineWriter counting([&](std::string_view) { ++lines; });
  Rig rig(counting);
  for (auto _ : bench) {
    for (const Event& e : events) rig.fake.deliver(e.type, e.vk, e.flags);
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * events.size()));
  benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_TapCallbackCountingSink)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --quick: best of two passes instead of five, for a first look.
  int passes = 5;
  if (argc > 1 && std::string_view(argv[1]) == "--quick") {
    passes = 2;
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  runFigures(passes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
