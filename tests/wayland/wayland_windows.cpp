#include "tests/wayland/wayland_windows.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/wayland/wayland_peers.h"

extern char** environ;

namespace tavu::test {
namespace {

// A window starts in about a second on a loaded machine; replies take ms.
constexpr int kStartTimeoutMs = 20000;
constexpr int kReplyTimeoutMs = 5000;

pid_t spawn(std::vector<std::string> args, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void endProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

std::string jsonStringValue(const std::string& json) {
  simdjson::ondemand::parser parser;
  simdjson::padded_string padded(json);
  std::string_view value;
  auto document = parser.iterate(padded);
  if (document.get_string().get(value) != simdjson::SUCCESS) return "<undecodable>";
  return std::string(value);
}

std::string scriptPath() { return std::string(TAVU_SOURCE_DIR) + "/tests/wayland/wayland_text_window.py"; }

}  // namespace

GtkTextWindow::GtkTextWindow(const std::string& gtkVersion, const std::string& appId) {
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
  pid_ = spawn({"/usr/bin/python3", scriptPath(), gtkVersion, appId}, input[0], output[1]);
  ::close(input[0]);
  ::close(output[1]);
  toChild_ = input[1];
  fromChild_ = output[0];
  ready_ = pid_ > 0 && readLine(kStartTimeoutMs).starts_with("ready ");
}

GtkTextWindow::~GtkTextWindow() {
  if (toChild_ >= 0) ::close(toChild_);  // end of input quits the window
  if (fromChild_ >= 0) ::close(fromChild_);
  endProcess(pid_);
}

std::string GtkTextWindow::text() {
  std::string reply = command("text");
  if (!reply.starts_with("text ")) return "<no answer>";
  return jsonStringValue(reply.substr(5));
}

std::string GtkTextWindow::command(const std::string& line) {
  std::string out = line + "\n";
  if (::write(toChild_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return "";
  return readLine(kReplyTimeoutMs);
}

std::string GtkTextWindow::readLine(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fromChild_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char chunk[4096];
    ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
    if (n <= 0) return "";
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool gtkAvailable(const std::string& gtkVersion) {
  std::string check = "import gi; gi.require_version('Gtk', '" + gtkVersion + ".0')";
  return runProgram({"/usr/bin/python3", "-c", check}, "", false).status == 0;
}

FootTerminal::FootTerminal(const std::string& appId) {
  char dir[] = "/tmp/tavu-foot-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return;
  dir_ = dir;
  std::ofstream(dir_ + "/foot.ini") << "[key-bindings]\nclipboard-paste=Control+v\n";
  std::string script = "stty raw -echo; : > " + dir_ + "/ready; exec cat > " + dir_ + "/received";
  pid_ = spawn({"foot", "--config", dir_ + "/foot.ini", "--app-id", appId, "sh", "-c", script}, -1, -1);
  ready_ = pid_ > 0 && eventually([this] { return ::access((dir_ + "/ready").c_str(), F_OK) == 0; });
  // The shell is ready before foot has keyboard focus; give it a moment.
  if (ready_) std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

FootTerminal::~FootTerminal() {
  endProcess(pid_);
  if (!dir_.empty()) runProgram({"rm", "-rf", dir_}, "", false);
}

std::string FootTerminal::received() const {
  std::ifstream in(dir_ + "/received");
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace tavu::test
