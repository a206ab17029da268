#include "tests/atspi/gtk_window_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace tavu::test {

namespace {

// A window starts in about a second on a loaded machine; replies take ms.
constexpr int kReplyTimeoutMs = 20000;

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string decodeJsonString(std::string_view json) {
  simdjson::ondemand::parser parser;
  simdjson::padded_string padded(json);
  std::string_view value;
  auto document = parser.iterate(padded);
  if (document.get_string().get(value) != simdjson::SUCCESS) return "<undecodable>";
  return std::string(value);
}

std::vector<std::string> childEnvironment(const GtkWindowProcess::Options& options,
                                          const std::string& display) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable(*entry);
    if (variable.starts_with("NO_AT_BRIDGE=")) continue;
    if (!display.empty() && variable.starts_with("DISPLAY=")) continue;
    env.emplace_back(variable);
  }
  env.emplace_back("GSETTINGS_BACKEND=memory");
  if (!options.accessible) env.emplace_back("NO_AT_BRIDGE=1");
  if (options.scrolled) env.emplace_back("GTK_TEXT_WINDOW_SCROLLED=1");
  if (!display.empty()) env.emplace_back("DISPLAY=" + display);
  return env;
}

}  // namespace

GtkWindowProcess::GtkWindowProcess(Options options, const std::string& display) {
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  if (::pipe2(output, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::string script = std::string(TAVU_SOURCE_DIR) + "/tests/e2e/gtk_text_window.py";
  std::vector<std::string> args{"/usr/bin/python3", script, options.title};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = childEnvironment(options, display);
  std::vector<char*> envp;
  for (auto& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  toChild_ = input[1];
  fromChild_ = output[0];
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  ready_ = readLine().starts_with("ready ");
}

GtkWindowProcess::~GtkWindowProcess() { quit(); }

void GtkWindowProcess::quit() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  if (toChild_ >= 0) {
    ::close(toChild_);  // end of input ends the window
    toChild_ = -1;
  }
  int status = 0;
  for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(50000);
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (fromChild_ >= 0) ::close(fromChild_);
  fromChild_ = -1;
}

std::string GtkWindowProcess::readLine() {
  for (;;) {
    auto newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    pollfd readable{fromChild_, POLLIN, 0};
    if (::poll(&readable, 1, kReplyTimeoutMs) <= 0) return "";
    char chunk[4096];
    ssize_t got = ::read(fromChild_, chunk, sizeof chunk);
    if (got <= 0) return "";
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string GtkWindowProcess::command(const std::string& line) {
  if (toChild_ < 0) return "";
  std::string data = line + "\n";
  if (::write(toChild_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return "";
  return readLine();
}

bool GtkWindowProcess::setText(std::string_view widget, std::string_view text) {
  return command("settext " + std::string(widget) + " " + jsonString(text)) == "ok";
}

bool GtkWindowProcess::select(std::string_view widget, int start, int end) {
  return command("select " + std::string(widget) + " " + std::to_string(start) + " " + std::to_string(end)) ==
         "ok";
}

bool GtkWindowProcess::caret(std::string_view widget, int offset) {
  return command("caret " + std::string(widget) + " " + std::to_string(offset)) == "ok";
}

bool GtkWindowProcess::focus(std::string_view widget) {
  return command("focus " + std::string(widget)) == "ok";
}

bool GtkWindowProcess::setChecked(bool checked) { return command(checked ? "check 1" : "check 0") == "ok"; }

bool GtkWindowProcess::setSlider(double value) { return command("slider " + std::to_string(value)) == "ok"; }

std::string GtkWindowProcess::text(std::string_view widget) {
  std::string reply = command("text " + std::string(widget));
  if (!reply.starts_with("text ")) return "<no reply>";
  return decodeJsonString(std::string_view(reply).substr(5));
}

void GtkWindowProcess::stop() { ::kill(pid_, SIGSTOP); }

void GtkWindowProcess::resume() { ::kill(pid_, SIGCONT); }

}  // namespace tavu::test
