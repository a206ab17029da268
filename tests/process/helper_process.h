// Runs the built helper as a child with pipes on stdin, stdout and stderr, as
// a parent application would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavu::test {

/// The command that the helper is started under, from TAVU_HELPER_LAUNCHER
/// (words split at blanks, the program as an absolute path; for instance
/// valgrind), or nothing: the helper is started directly.
const std::vector<std::string>& launcher();

/// The helper executable of this build, in the build tree.
std::string builtHelperPath();

/// A random 32-byte printable secret.
std::string makeSecret();

class HelperProcess {
 public:
  /// Starts the helper with these arguments (under launcher(), if any). The environment is the test's
  /// own, minus TAVU_* variables, with `env` set over it (TAVU_PLATFORM defaults to
  /// headless so process tests never touch a real desktop). The standard
  /// descriptors in `closed` (0, 1, 2) are closed in the child before it starts.
  /// A non-empty `program` replaces builtHelperPath() (a copy of it elsewhere).
  HelperProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                std::vector<int> closed = {}, std::string program = "");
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
  const std::vector<int>& closedDescriptors() const { return closed_; }

 private:
  bool fillOut(std::chrono::milliseconds timeout);
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_;
  std::size_t outStart_ = 0;  // first unread byte of outBuffer_
  std::optional<int> status_;
  std::vector<int> closed_;
};

/// A size field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"), or nothing
/// when the process or the field is gone.
std::optional<std::int64_t> statusKilobytes(pid_t pid, const std::string& field);

/// One run to completion: stdin given whole and closed; stdout, stderr, status.
struct RunResult {
  std::string out, err;
  std::optional<int> status;
};
RunResult runHelper(std::vector<std::string> args, const std::string& input,
                    std::map<std::string, std::string> env = {});

}  // namespace tavu::test
