#include "tests/e2e/helper_session_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <thread>

// Xlib's macros (None, Bool, Status) clash with the names above: after them.
#include <X11/Xlib.h>

#include "tests/e2e/x11_test_support.h"

extern char** environ;

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

bool keyHeld(Display* display, KeySym keysym) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  KeyCode code = XKeysymToKeycode(display, keysym);
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

BackgroundCommand::BackgroundCommand(const std::string& display, std::vector<std::string> args) {
  std::vector<std::string> env{"DISPLAY=" + display};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) env.emplace_back(*entry);
  }
  std::vector<char*> argv, envp;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
}

BackgroundCommand::~BackgroundCommand() {
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::map<std::string, std::string> HelperEndToEndTest::helperEnvironment() const {
  return {{"TAVU_PLATFORM", "x11"},
          {"DISPLAY", display()},
          {"TAVU_HELPER_SECRET", secret_},
          // Off any accessibility bus of the machine's own desktop: the
          // windows here do not expose themselves.
          {"DBUS_SESSION_BUS_ADDRESS", ""},
          {"AT_SPI_BUS_ADDRESS", ""},
          {"XDG_RUNTIME_DIR", ""}};
}

std::unique_ptr<HelperProcess> HelperEndToEndTest::startServer(std::vector<int> closed) {
  auto helper = std::make_unique<HelperProcess>(std::vector<std::string>{"--stdio"}, helperEnvironment(),
                                                std::move(closed));
  // Without standard output there is no answer to wait for.
  const std::string hello = R"({"v":1,"id":"hello","op":"hello","secret":")" + secret_ + "\"}";
  if (std::find(helper->closedDescriptors().begin(), helper->closedDescriptors().end(), 1) !=
      helper->closedDescriptors().end()) {
    helper->write(hello + "\n");
    return helper;
  }
  JsonObject answer = request(*helper, hello);
  EXPECT_EQ(answer["ok"], JsonValue(true));
  EXPECT_EQ(answer["axTrusted"], JsonValue(true)) << "XTest and XInput 2 are there on Xvfb";
  return helper;
}

JsonObject HelperEndToEndTest::request(HelperProcess& helper, const std::string& line) {
  helper.write(line + "\n");
  std::optional<std::string> answer = helper.readLine(kGenerousWait);
  return answer ? parsed(*answer) : JsonObject{};
}

JsonObject HelperEndToEndTest::paste(HelperProcess& helper, const std::string& text,
                                     const std::string& more) {
  return request(helper, R"({"v":1,"id":"p","op":"paste","text":")" + text + "\"" + more + "}");
}

void HelperEndToEndTest::shutDown(HelperProcess& helper) {
  EXPECT_EQ(request(helper, R"({"v":1,"id":"bye","op":"shutdown"})")["ok"], JsonValue(true));
  EXPECT_EQ(helper.wait(kGenerousWait), 0);
  EXPECT_EQ(helper.readAllStderr(1s), "");
}

std::unique_ptr<GtkWindowProcess> HelperEndToEndTest::openWindow(const std::string& title) {
  auto window = std::make_unique<GtkWindowProcess>(GtkWindowProcess::Options{title, false}, display());
  EXPECT_TRUE(window->ready()) << title << " did not start";
  EXPECT_TRUE(window->setText("entry", ""));
  EXPECT_TRUE(window->focus("entry"));
  return window;
}

ByteString HelperEndToEndTest::read(const std::string& target) {
  return runXclip(display(), {"-selection", "clipboard", "-o", "-t", target}).out;
}

bool HelperEndToEndTest::copyText(const std::string& text) {
  return xclipCopy(display(), "UTF8_STRING", text) && within(kGenerousWait, [&] { return hasText(text); });
}

std::map<std::string, ByteString> HelperEndToEndTest::offered() {
  std::map<std::string, ByteString> out;
  for (const std::string& target : xclipTargets(display())) {
    if (target != "TARGETS" && target != "TIMESTAMP" && target != "MULTIPLE") out[target] = read(target);
  }
  return out;
}

bool HelperEndToEndTest::offers(const std::string& target) {
  auto targets = xclipTargets(display());
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}

std::unique_ptr<BackgroundCommand> HelperEndToEndTest::holdKey(const std::string& key, unsigned long keysym,
                                                               const std::string& seconds) {
  auto command = std::make_unique<BackgroundCommand>(
      display(), std::vector<std::string>{"xdotool", "keydown", key, "sleep", seconds, "keyup", key});
  TestConnection connection(display());
  EXPECT_TRUE(within(kGenerousWait, [&] { return keyHeld(connection.display, keysym); })) << key;
  return command;
}

}  // namespace tavu::test
