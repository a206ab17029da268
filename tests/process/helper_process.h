// Runs the built helper as a child with pipes on stdin, stdout and stderr, as
// a parent application would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavu::testing {

/// A random 32-byte printable secret.
std::string makeSecret();

class HelperProcess {
 public:
  /// Starts the helper with these arguments. The environment is the test's
  /// own, minus TAVU_* variables, with `env` set over it (TAVU_PLATFORM defaults to
  /// headless so process tests never touch a real desktop).
  HelperProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {});
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  /// Writes bytes to the child's stdin (as they are: add "\n" yourself).
  void write(const std::string& bytes);
  void closeStdin();
  void closeStdout();

  /// The next line of stdout without its LF, or nothing on EOF or timeout.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Everything left on stdout until EOF.
  std::string readAllStdout(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Everything on stderr until EOF.
  std::string readAllStderr(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  /// Waits for the exit status; nothing if it did not end in time (then it is
  /// killed). A death by signal gives 128 + signal.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  pid_t pid() const { return pid_; }

 private:
  bool fillOut(std::chrono::milliseconds timeout);
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_;
  std::optional<int> status_;
};

/// One run to completion: stdin given whole and closed; stdout, stderr, status.
struct RunResult {
  std::string out, err;
  std::optional<int> status;
};
RunResult runHelper(std::vector<std::string> args, const std::string& input,
                    std::map<std::string, std::string> env = {});

}  // namespace tavu::testing
