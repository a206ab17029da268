#include "tests/wayland/wayland_peers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace tavu::test {
namespace {

// The input as a file, so a large one never fills a pipe nobody reads yet.
int inputFile(const ByteString& input) {
  char path[] = "/tmp/tavu-wl-input-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return -1;
  ::unlink(path);
  for (std::size_t done = 0; done < input.size();) {
    ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, const ByteString& input, bool capture) {
  int in = inputFile(input);
  int fds[2] = {-1, -1};
  if (in < 0 || (capture && ::pipe2(fds, O_CLOEXEC) != 0)) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(in, 0);
    ::dup2(capture ? fds[1] : null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in);
  ProgramResult result;
  if (capture) {
    ::close(fds[1]);
    char buffer[1 << 16];
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 10'000) <= 0) break;
      ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool wlCopy(const std::string& type, const ByteString& data) {
  return runProgram({"wl-copy", "--type", type}, data, false).status == 0;
}

std::optional<ByteString> wlPaste(const std::string& type) {
  ProgramResult result = runProgram({"wl-paste", "--no-newline", "--type", type}, "", true);
  if (result.status != 0) return std::nullopt;
  return result.out;
}

std::vector<std::string> wlPasteTypes() {
  ProgramResult result = runProgram({"wl-paste", "--list-types"}, "", true);
  std::vector<std::string> types;
  if (result.status != 0) return types;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) types.push_back(line);
  }
  return types;
}

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

ByteString binaryBytes(std::size_t size) {
  ByteString out(size, '\0');
  std::uint32_t state = 0x9E3779B9u;
  for (auto& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

}  // namespace tavu::test
