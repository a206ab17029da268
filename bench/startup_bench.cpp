// Start-up: the wall time of `--version` against /bin/true in interleaved
// rounds, the shared objects each loads, and the peak memory of a request
// server on the headless backend after hello and ping against a line echo's.
// Every mode pays the start, so what the executable loads before main() is
// paid by every parent application on every launch.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_line.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using tavu::bench::ChildProcess;

// The environment of a launch on a machine without a desktop session.
std::vector<std::string> headlessEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("TAVU_", 0) == 0 || entry.rfind("LD_", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Runs `argv` to its end with stdout going to `stdoutFd` (or /dev/null);
// the wall time from spawn to reaped exit, in ms, or -1 when it failed.
double runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int stdoutFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  auto start = Clock::now();
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The shared objects the dynamic loader maps for `program` before main(), as
// ldd lists them (the vDSO and the loader included).
int linkedObjectCount(const std::string& program, const std::vector<std::string>& args) {
  char path[] = "/tmp/tavu-startup-bench-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return -1;
  ::unlink(path);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  runToEnd(argv, headlessEnvironment({"LD_TRACE_LOADED_OBJECTS=1"}), fd);
  ::lseek(fd, 0, SEEK_SET);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The distinct shared objects mapped into a running process now.
int mappedObjectCount(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
      objects.insert(line.substr(slash));
    }
  }
  return static_cast<int>(objects.size());
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

struct ServerFigures {
  double peakMb = -1;
  int objects = -1;
};

// A request server (or the line echo) after its first exchanges.
ServerFigures serverAfterHelloAndPing(const std::string& program, bool isHelper) {
  ChildProcess child(program, isHelper ? std::vector<std::string>{"--stdio"} : std::vector<std::string>{});
  if (isHelper) {
    child.hello();
    child.send("{\"v\":1,\"id\":\"p\",\"op\":\"ping\"}\n");
  } else {
    child.send("{}\n{}\n");
    child.readLine();
  }
  std::string answer;
  child.readLine(&answer);
  if (isHelper && answer.find("\"ok\":true") == std::string::npos) {
    std::fprintf(stderr, "unexpected answer: %.200s\n", answer.c_str());
    return {};
  }
  return {child.peakRssKb() / 1024.0, mappedObjectCount(child.pid)};
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const std::string helper = TAVU_HELPER_PATH;
  const std::string echo = std::string(TAVU_BENCH_DIR) + "/line_echo";
  const std::string trueProgram = "/bin/true";
  std::printf("load at start: %s\n", tavu::bench::loadAverage().c_str());

  // Interleaved, so the machine's noise falls on both alike.
  const int rounds = quick ? 50 : 200;
  const auto env = headlessEnvironment({});
  std::vector<double> helperMs, trueMs;
  for (int i = 0; i < rounds; ++i) {
    double t = runToEnd({trueProgram}, env);
    double h = runToEnd({helper, "--version"}, env);
    if (t < 0 || h < 0) {
      std::fprintf(stderr, "a launch failed (round %d)\n", i);
      return 1;
    }
    trueMs.push_back(t);
    helperMs.push_back(h);
  }
  const double trueP50 = percentile(trueMs, 0.5);
  const double helperP50 = percentile(helperMs, 0.5);
  std::printf("--version p50 %.2f ms p90 %.2f ms; /bin/true p50 %.2f ms p90 %.2f ms (%d rounds each)\n",
              helperP50, percentile(helperMs, 0.9), trueP50, percentile(trueMs, 0.9), rounds);
  tavu::bench::printFigure("--version wall time p50", helperP50, "ms",
                           tavu::bench::atMost(trueP50 + 3, "<= /bin/true + 3 ms"), trueP50);

  const int helperObjects = linkedObjectCount(helper, {"--version"});
  const int trueObjects = linkedObjectCount(trueProgram, {});
  tavu::bench::printFigure("--version shared objects loaded", helperObjects, "objects", {}, trueObjects);

  // Peak memory: the median of a few fresh servers.
  const int servers = quick ? 3 : 7;
  std::vector<double> helperMb, echoMb;
  int helperMapped = -1, echoMapped = -1;
  for (int i = 0; i < servers; ++i) {
    ServerFigures h = serverAfterHelloAndPing(helper, true);
    ServerFigures e = serverAfterHelloAndPing(echo, false);
    if (h.peakMb < 0 || e.peakMb < 0) return 1;
    helperMb.push_back(h.peakMb);
    echoMb.push_back(e.peakMb);
    helperMapped = h.objects;
    echoMapped = e.objects;
  }
  tavu::bench::printFigure("headless --stdio peak RSS after hello+ping", percentile(helperMb, 0.5), "MB",
                           tavu::bench::atMost(4, "<= 4 MB"), percentile(echoMb, 0.5));
  tavu::bench::printFigure("headless --stdio shared objects mapped", helperMapped, "objects", {}, echoMapped);
  std::printf("load at end: %s\n", tavu::bench::loadAverage().c_str());
  return 0;
}
