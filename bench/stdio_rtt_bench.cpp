// Round trip of `ping` through the helper against a line-echo program over the
// same pipes, pipelined throughput, --version wall time and a serving
// helper's peak memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_line.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kSecret = "bench-secret-0123456789abcdef012345";

struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffer;

  Child(const std::string& path, const std::vector<std::string>& args) {
    int a[2], b[2];
    if (::pipe(a) != 0 || ::pipe(b) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(a[0], 0);
      ::dup2(b[1], 1);
      ::close(a[1]);
      ::close(b[0]);
      ::setenv("TAVU_HELPER_SECRET", kSecret.c_str(), 1);
      ::setenv("TAVU_PLATFORM", "headless", 1);
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(a[0]);
    ::close(b[1]);
    in = a[1];
    out = b[0];
  }
  ~Child() {
    ::close(in);
    ::close(out);
    int status;
    ::waitpid(pid, &status, 0);
  }
  void send(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::write(in, s.data() + done, s.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  bool readLine() {
    for (;;) {
      auto lf = buffer.find('\n');
      if (lf != std::string::npos) {
        buffer.erase(0, lf + 1);
        return true;
      }
      char buf[65536];
      ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) return false;
      buffer.append(buf, static_cast<std::size_t>(n));
    }
  }
  long rssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
};

const std::string kPing = R"({"v":1,"id":"1","op":"ping"})"
                          "\n";

std::vector<double> roundTrips(Child& child, int count) {
  std::vector<double> us;
  us.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    child.send(kPing);
    child.readLine();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  return us;
}

double percentile(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<std::size_t>(p * (sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string helper = TAVU_HELPER_PATH;
  const std::string echo = std::string(TAVU_BENCH_DIR) + "/line_echo";
  // --quick: a quarter of the rounds, for a first look.
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int kWarm = 2000, kCount = quick ? 5000 : 20000;

  Child server(helper, {"--stdio"});
  server.send(R"({"v":1,"id":"h","op":"hello","secret":")" + kSecret + "\"}\n");
  server.readLine();
  roundTrips(server, kWarm);
  auto helperUs = roundTrips(server, kCount);

  Child baseline(echo, {});
  roundTrips(baseline, kWarm);
  auto echoUs = roundTrips(baseline, kCount);

  // Pipelined: a writer thread streams requests while we read the answers.
  const int kPipelined = quick ? 50000 : 200000;
  std::string batch;
  for (int i = 0; i < kPipelined; ++i) batch += kPing;
  auto start = Clock::now();
  std::thread writer([&] { server.send(batch); });
  for (int i = 0; i < kPipelined; ++i) server.readLine();
  writer.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  long rss = server.rssKb();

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
  double p50 = percentile(helperUs, 0.5), p99 = percentile(helperUs, 0.99);
  double e50 = percentile(echoUs, 0.5), e99 = percentile(echoUs, 0.99);
  printFigure("ping round trip p50 (vs line echo)", p50, "us", atMost(2 * e50, "<= 2x baseline"), e50);
  printFigure("ping round trip p99 (vs line echo)", p99, "us", atMost(3 * e99, "<= 3x baseline"), e99);
  printFigure("pipelined ping throughput", kPipelined / seconds, "req/s", atLeast(50000, ">= 50000 req/s"));
  printFigure("--version wall, best of 20 (vs /bin/true)", bestVersionMs, "ms",
              atMost(bestTrueMs + 3, "< baseline + 3 ms"), bestTrueMs);
  printFigure("serving peak RSS", rss / 1024.0, "MB", atMost(8, "< 8 MB"));
  return 0;
}
