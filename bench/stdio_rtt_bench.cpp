// Round trip of `ping` through the helper against a line-echo program over the
// same pipes, in interleaved blocks so machine noise hits both alike; the CPU
// each spends per ping; pipelined throughput against the echo's; CPU while
// idle; --version wall time and a serving helper's peak memory.
//
// The server reads its input on one thread and answers on the main thread, so
// every request wakes a second thread that the one-thread echo never needs.
// A second baseline, the same echo with that hand-off (thread_echo.c), runs
// in the same blocks and shows how much of the round trip is the hand-off
// itself and how much is the helper's own work.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_line.h"

namespace {

using Clock = std::chrono::steady_clock;
using Child = tavu::bench::ChildProcess;

const std::string kPing = R"({"v":1,"id":"1","op":"ping"})"
                          "\n";

// Appends `count` sequential round trips, in microseconds.
void roundTrips(Child& child, int count, std::vector<double>& us) {
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    child.send(kPing);
    child.readLine();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
}

// Seconds to answer `count` pings streamed by a writer thread.
double pipelined(Child& child, int count) {
  std::string batch;
  batch.reserve(count * kPing.size());
  for (int i = 0; i < count; ++i) batch += kPing;
  auto start = Clock::now();
  std::thread writer([&] { child.send(batch); });
  for (int i = 0; i < count; ++i) child.readLine();
  writer.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What one side (helper or echo) accumulated over the interleaved blocks.
struct Side {
  std::vector<double> us;
  double cpuNs = 0;
  double pipelinedSeconds = 0;
};

double percentile(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<std::size_t>(p * (sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string helper = TAVU_HELPER_PATH;
  const std::string echo = std::string(TAVU_BENCH_DIR) + "/line_echo";
  const std::string threadEcho = std::string(TAVU_BENCH_DIR) + "/thread_echo";
  // --quick: a quarter of the rounds, for a first look.
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int kWarm = 2000, kCount = quick ? 5000 : 20000;

  Child server(helper, {"--stdio"});
  server.hello();
  Child baseline(echo, {});
  Child handOff(threadEcho, {});
  std::vector<double> warm;
  for (Child* child : {&server, &baseline, &handOff}) roundTrips(*child, kWarm, warm);

  // Blocks of helper and echo rounds in turn: a burst of load from other
  // work on the machine lands on both sides.
  const int kBlocks = 20, kPerBlock = kCount / kBlocks;
  Side helperSide, echoSide, handOffSide;
  for (int block = 0; block < kBlocks; ++block) {
    for (auto [child, side] : {std::pair{&server, &helperSide}, std::pair{&baseline, &echoSide},
                               std::pair{&handOff, &handOffSide}}) {
      double before = child->cpuNs();
      roundTrips(*child, kPerBlock, side->us);
      side->cpuNs += child->cpuNs() - before;
    }
  }
  std::sort(helperSide.us.begin(), helperSide.us.end());
  std::sort(echoSide.us.begin(), echoSide.us.end());
  std::sort(handOffSide.us.begin(), handOffSide.us.end());

  const int kPipelined = quick ? 20000 : 50000;
  for (int round = 0; round < 4; ++round) {
    helperSide.pipelinedSeconds += pipelined(server, kPipelined);
    echoSide.pipelinedSeconds += pipelined(baseline, kPipelined);
  }
  long rss = server.peakRssKb();

  // Idle: a second with nothing to do must cost (next to) nothing.
  double helperIdle = server.cpuNs(), echoIdle = baseline.cpuNs();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  helperIdle = server.cpuNs() - helperIdle;
  echoIdle = baseline.cpuNs() - echoIdle;

  // --version wall time (spawn to exit), best of 20 runs, against /bin/true
  // spawned the same way: what starting any process costs on this machine.
  auto bestSpawnMs = [](const std::string& path, const char* arg) {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
      auto t0 = Clock::now();
      pid_t pid = ::fork();
      if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(path.c_str(), path.c_str(), arg, static_cast<char*>(nullptr));
        ::_exit(127);
      }
      int status;
      ::waitpid(pid, &status, 0);
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
  };
  double bestVersionMs = bestSpawnMs(helper, "--version");
  double bestTrueMs = bestSpawnMs("/bin/true", nullptr);

  using tavu::bench::atLeast;
  using tavu::bench::atMost;
  using tavu::bench::printFigure;
  const auto& helperUs = helperSide.us;
  const auto& echoUs = echoSide.us;
  double p50 = percentile(helperUs, 0.5), p99 = percentile(helperUs, 0.99);
  double e50 = percentile(echoUs, 0.5), e99 = percentile(echoUs, 0.99);
  printFigure("ping round trip p50 (vs line echo, interleaved)", p50, "us",
              atMost(1.5 * e50, "<= 1.5x baseline"), e50);
  printFigure("ping round trip p99 (vs line echo, interleaved)", p99, "us", atMost(3 * e99, "<= 3x baseline"),
              e99);
  // No target: the floor of the design, for reading the misses above.
  printFigure("ping round trip p50 (vs the echo with the reader-thread hand-off)", p50, "us", {},
              percentile(handOffSide.us, 0.5));
  double helperCpu = helperSide.cpuNs / 1000 / helperUs.size(),
         echoCpu = echoSide.cpuNs / 1000 / echoUs.size();
  printFigure("CPU per sequential ping, all threads (vs line echo)", helperCpu, "us",
              atMost(3 * echoCpu, "<= 3x baseline"), echoCpu);
  printFigure("CPU per sequential ping (vs the echo with the reader-thread hand-off)", helperCpu, "us", {},
              handOffSide.cpuNs / 1000 / handOffSide.us.size());
  double helperRate = 4 * kPipelined / helperSide.pipelinedSeconds;
  double echoRate = 4 * kPipelined / echoSide.pipelinedSeconds;
  printFigure("pipelined ping throughput (vs line echo)", helperRate, "req/s",
              atLeast(100000, ">= 100000 req/s"), echoRate);
  printFigure("CPU over 1 s idle (vs line echo)", helperIdle / 1e6, "ms", atMost(0.5, "<= 0.5 ms"),
              echoIdle / 1e6);
  printFigure("--version wall, best of 20 (vs /bin/true)", bestVersionMs, "ms",
              atMost(bestTrueMs + 3, "< baseline + 3 ms"), bestTrueMs);
  printFigure("serving peak RSS", rss / 1024.0, "MB", atMost(8, "< 8 MB"));
  return 0;
}
