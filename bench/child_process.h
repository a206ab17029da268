// A program started with pipes on its standard input and output, as the parent
// application starts the helper: lines written, lines read back, and what the
// process cost so far (CPU of all its threads, peak memory).
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavu::bench {

// CPU time of all the threads of process `pid` so far, in nanoseconds (the
// first field of each thread's schedstat).
inline double processCpuNs(pid_t pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (stat >> ns) total += ns;
    }
    ::closedir(dir);
  }
  return total;
}

// Writes all of `size` bytes to `fd`; false when it stops taking them.
inline bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

inline const std::string kBenchSecret = "bench-secret-0123456789abcdef012345";

struct ChildProcess {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffer;

  // Runs `path` with `args`, the bench secret and the headless backend.
  ChildProcess(const std::string& path, const std::vector<std::string>& args) {
    int a[2], b[2];
    if (::pipe(a) != 0 || ::pipe(b) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(a[0], 0);
      ::dup2(b[1], 1);
      ::close(a[1]);
      ::close(b[0]);
      ::setenv("TAVU_HELPER_SECRET", kBenchSecret.c_str(), 1);
      ::setenv("TAVU_PLATFORM", "headless", 1);
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(a[0]);
    ::close(b[1]);
    in = a[1];
    out = b[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    ::close(in);
    ::close(out);
    int status;
    ::waitpid(pid, &status, 0);
  }

  void send(std::string_view s) {
    std::size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::write(in, s.data() + done, s.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads up to and including the next line feed; the line goes to `line`
  // when given.
  bool readLine(std::string* line = nullptr) {
    for (;;) {
      auto lf = buffer.find('\n');
      if (lf != std::string::npos) {
        if (line != nullptr) line->assign(buffer, 0, lf);
        buffer.erase(0, lf + 1);
        return true;
      }
      char chunk[65536];
      ssize_t n = ::read(out, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The helper's hello, with the bench secret.
  bool hello() {
    send(R"({"v":1,"id":"h","op":"hello","secret":")" + kBenchSecret + "\"}\n");
    return readLine();
  }

  // CPU time of all the process's threads so far, in nanoseconds.
  double cpuNs() const { return processCpuNs(pid); }

  // Peak resident memory so far, in kB.
  long peakRssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
};

// The current load average, for the figures' notes: "1.23 0.98 0.80".
inline std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace tavu::bench
