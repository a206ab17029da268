#include "tests/process/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace tavu::test {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what is available from fd into out until EOF or the deadline; false
// on timeout.
bool drain(int fd, std::string& out, Clock::time_point deadline) {
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, remainingMs(deadline));
    if (r <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

const std::vector<std::string>& launcher() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    const char* value = std::getenv("TAVU_HELPER_LAUNCHER");
    std::istringstream in(value != nullptr ? value : "");
    for (std::string word; in >> word;) out.push_back(word);
    return out;
  }();
  return words;
}

std::string builtHelperPath() { return TAVU_HELPER_PATH; }

std::string makeSecret() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::string secret;
  for (int i = 0; i < 32; ++i) secret += kAlphabet[rd() % (sizeof kAlphabet - 1)];
  return secret;
}

HelperProcess::HelperProcess(std::vector<std::string> args, std::map<std::string, std::string> env,
                             std::vector<int> closed, std::string program)
    : closed_(std::move(closed)) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  if (!env.count("TAVU_PLATFORM")) env["TAVU_PLATFORM"] = "headless";
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    // A variable given in `env` replaces the inherited one: the child's
    // getenv would find the first of two entries.
    std::string name = entry.substr(0, entry.find('='));
    if (entry.rfind("TAVU_", 0) != 0 && !env.count(name)) envStrings.push_back(entry);
  }
  for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  args.insert(args.begin(), program.empty() ? builtHelperPath() : std::move(program));
  args.insert(args.begin(), launcher().begin(), launcher().end());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : closed_) ::close(fd);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

HelperProcess::~HelperProcess() {
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void HelperProcess::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void HelperProcess::closeStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

void HelperProcess::closeStdout() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

bool HelperProcess::fillOut(std::chrono::milliseconds timeout) {
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buf[65536];
  ssize_t n = ::read(out_, buf, sizeof buf);
  if (n <= 0) return false;
  outBuffer_.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> HelperProcess::readLine(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto lf = outBuffer_.find('\n', outStart_);
    if (lf != std::string::npos) {
      std::string line = outBuffer_.substr(outStart_, lf - outStart_);
      outStart_ = lf + 1;
      return line;
    }
    // Consumed lines are dropped only when more must be read, so reading many
    // short lines does not move the rest of the buffer for each one.
    outBuffer_.erase(0, outStart_);
    outStart_ = 0;
    if (out_ < 0 || !fillOut(std::chrono::milliseconds(remainingMs(deadline)))) return std::nullopt;
  }
}

std::string HelperProcess::readAllStdout(std::chrono::milliseconds timeout) {
  std::string all = outBuffer_.substr(outStart_);
  outBuffer_.clear();
  outStart_ = 0;
  if (out_ >= 0) drain(out_, all, Clock::now() + timeout);
  return all;
}

std::string HelperProcess::readAllStderr(std::chrono::milliseconds timeout) {
  std::string all;
  if (err_ >= 0) drain(err_, all, Clock::now() + timeout);
  return all;
}

std::optional<int> HelperProcess::wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      status_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<std::int64_t> statusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return std::nullopt;
}

RunResult runHelper(std::vector<std::string> args, const std::string& input,
                    std::map<std::string, std::string> env) {
  HelperProcess helper(std::move(args), std::move(env));
  // Write from a thread so a large input cannot deadlock against our reads.
  std::thread writer([&] {
    helper.write(input);
    helper.closeStdin();
  });
  RunResult result;
  result.out = helper.readAllStdout();
  result.err = helper.readAllStderr();
  writer.join();
  result.status = helper.wait();
  return result;
}

}  // namespace tavu::test
