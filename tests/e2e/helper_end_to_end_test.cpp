// The built helper on a private Xvfb, driven over pipes the way the dictation
// application drives it, among the programs a user has around: xclip on the
// other end of CLIPBOARD, xdotool for the user's own keys and clicks, GTK 3
// windows as paste targets and a minimal clipboard manager. Every wait polls
// up to a generous deadline; nothing here measures time.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/atspi/gtk_window_process.h"
#include "tests/e2e/x11_selection_peers.h"
#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

// Xlib's macros (None, Bool, Status) clash with the names above: after them.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/e2e/x11_test_support.h"

extern char** environ;

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

// Far beyond what any step takes on a loaded machine: there only so that a
// broken build fails instead of hanging.
constexpr auto kGenerousWait = 20s;

// Already in normalisation form C, so what arrives must be these very bytes.
const std::string kDictated =
    "Gr\u00fc\u00dfe aus K\u00f6ln \u2014 \u0d15\u0d4a\u0d1a\u0d4d\u0d1a\u0d3f \u2713 \U0001F600";
const std::string kUserText = "the user's own copy: na\u00efve caf\u00e9";
const std::string kLaterCopy = "copied by the user after the paste";

bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

ByteString randomBytes(std::size_t size) {
  std::mt19937_64 random(7);
  ByteString out(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t word = random();
    std::memcpy(out.data() + i, &word, 8);
  }
  return out;
}

// A program running on the display in the background (xdotool holding a
// key), waited for on destruction.
class BackgroundCommand {
 public:
  BackgroundCommand(const std::string& display, std::vector<std::string> args) {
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
  ~BackgroundCommand() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;

 private:
  pid_t pid_ = -1;
};

bool keyHeld(Display* display, KeySym keysym) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  KeyCode code = XKeysymToKeycode(display, keysym);
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// The class half of WM_CLASS on the process's top-level window; without a
// window manager the top-levels are the root's children.
std::string applicationClassOf(Display* display, pid_t pid) {
  Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return "";
  std::string found;
  for (unsigned i = 0; i < count && found.empty(); ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, children[i], netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                       &remaining, &data);
    bool ours = data != nullptr && items == 1 &&
                *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    if (data != nullptr) XFree(data);
    XClassHint hint{};
    if (ours && XGetClassHint(display, children[i], &hint)) {
      found = hint.res_class != nullptr ? hint.res_class : "";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

JsonObject keyLine(const char* event, std::int64_t vk, bool shift) {
  return {{"ev", std::string(event)}, {"vk", vk},     {"ctrl", false},
          {"shift", shift},           {"alt", false}, {"meta", false}};
}

class HelperEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start"; }
  const std::string& display() const { return xvfb_.display(); }

  std::map<std::string, std::string> helperEnvironment() const {
    return {{"TAVU_PLATFORM", "x11"},
            {"DISPLAY", display()},
            {"TAVU_HELPER_SECRET", secret_},
            // Off any accessibility bus of the machine's own desktop: the
            // windows here do not expose themselves.
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"AT_SPI_BUS_ADDRESS", ""},
            {"XDG_RUNTIME_DIR", ""}};
  }

  // A request server that took our hello.
  std::unique_ptr<HelperProcess> startServer() {
    auto helper = std::make_unique<HelperProcess>(std::vector<std::string>{"--stdio"}, helperEnvironment());
    JsonObject hello = request(*helper, R"({"v":1,"id":"hello","op":"hello","secret":")" + secret_ + "\"}");
    EXPECT_EQ(hello["ok"], JsonValue(true));
    EXPECT_EQ(hello["axTrusted"], JsonValue(true)) << "XTest and RECORD are there on Xvfb";
    return helper;
  }
  static JsonObject request(HelperProcess& helper, const std::string& line) {
    helper.write(line + "\n");
    std::optional<std::string> answer = helper.readLine(kGenerousWait);
    return answer ? parsed(*answer) : JsonObject{};
  }
  static JsonObject paste(HelperProcess& helper, const std::string& text, const std::string& more = "") {
    return request(helper, R"({"v":1,"id":"p","op":"paste","text":")" + text + "\"" + more + "}");
  }
  // Ends the server as the parent does. Once it has exited, every restore it
  // had scheduled has run and its clipboard was offered to a manager.
  static void shutDown(HelperProcess& helper) {
    EXPECT_EQ(request(helper, R"({"v":1,"id":"bye","op":"shutdown"})")["ok"], JsonValue(true));
    EXPECT_EQ(helper.wait(kGenerousWait), 0);
    EXPECT_EQ(helper.readAllStderr(1s), "");
  }

  // A GTK window with its entry emptied and focused.
  std::unique_ptr<GtkWindowProcess> openWindow(const std::string& title) {
    auto window = std::make_unique<GtkWindowProcess>(GtkWindowProcess::Options{title, false}, display());
    EXPECT_TRUE(window->ready()) << title << " did not start";
    EXPECT_TRUE(window->setText("entry", ""));
    EXPECT_TRUE(window->focus("entry"));
    return window;
  }

  ByteString read(const std::string& target) {
    return runXclip(display(), {"-selection", "clipboard", "-o", "-t", target}).out;
  }
  // xclip's copy, once it owns CLIPBOARD.
  bool copyText(const std::string& text) {
    return xclipCopy(display(), "UTF8_STRING", text) && within(kGenerousWait, [&] { return hasText(text); });
  }
  bool hasText(const std::string& text) { return read("UTF8_STRING") == text; }
  // Every data target the owner offers, with its bytes; the targets that
  // describe the selection rather than hold data are left out.
  std::map<std::string, ByteString> offered() {
    std::map<std::string, ByteString> out;
    for (const std::string& target : xclipTargets(display())) {
      if (target != "TARGETS" && target != "TIMESTAMP" && target != "MULTIPLE") out[target] = read(target);
    }
    return out;
  }
  bool offers(const std::string& target) {
    auto targets = xclipTargets(display());
    return std::find(targets.begin(), targets.end(), target) != targets.end();
  }
  // xdotool holding `key` down for `seconds` in the background; returns once
  // the server has the key down.
  std::unique_ptr<BackgroundCommand> holdKey(const std::string& key, KeySym keysym,
                                             const std::string& seconds) {
    auto command = std::make_unique<BackgroundCommand>(
        display(), std::vector<std::string>{"xdotool", "keydown", key, "sleep", seconds, "keyup", key});
    TestConnection connection(display());
    EXPECT_TRUE(within(kGenerousWait, [&] { return keyHeld(connection.display, keysym); })) << key;
    return command;
  }

  XvfbServer xvfb_;
  std::string secret_ = makeSecret();
};

TEST_F(HelperEndToEndTest, PasteLandsInGtkEntryAndTheUserClipboardComesBack) {
  auto window = openWindow("paste target");
  ASSERT_TRUE(copyText(kUserText));
  const std::map<std::string, ByteString> before = offered();
  ASSERT_EQ(before.count("UTF8_STRING"), 1u);
  auto helper = startServer();

  JsonObject answer = paste(*helper, kDictated);
  EXPECT_EQ(answer["ok"], JsonValue(true));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(answer["changeCount"]));

  EXPECT_TRUE(within(kGenerousWait, [&] { return window->text("entry") == kDictated; }))
      << window->text("entry");
  ASSERT_TRUE(within(kGenerousWait, [&] { return hasText(kUserText); }));
  const std::map<std::string, ByteString> after = offered();
  for (const auto& [target, data] : before) {
    ASSERT_EQ(after.count(target), 1u) << target;
    EXPECT_EQ(after.at(target), data) << target;
  }
  shutDown(*helper);
}

// 20 MB is over even the largest request a server takes with BIG-REQUESTS,
// so both the snapshot and the restore go through INCR transfers.
TEST_F(HelperEndToEndTest, TwentyMegabyteImageComesBackByteForByte) {
  ByteString image = "\x89PNG\r\n\x1a\n" + randomBytes(20 * 1024 * 1024);
  ASSERT_TRUE(xclipCopy(display(), "image/png", image));
  ASSERT_TRUE(within(kGenerousWait, [&] { return offers("image/png"); }));
  auto helper = startServer();

  EXPECT_EQ(paste(*helper, kDictated, R"(,"restoreDelayMs":100)")["ok"], JsonValue(true));

  ASSERT_TRUE(within(kGenerousWait, [&] { return offers("image/png"); }));
  ByteString back = read("image/png");
  EXPECT_EQ(back.size(), image.size());
  EXPECT_TRUE(back == image) << "the restored image differs";
  shutDown(*helper);
}

TEST_F(HelperEndToEndTest, CopyMadeSoonAfterThePasteSurvivesTheRestore) {
  ASSERT_TRUE(copyText(kUserText));
  auto helper = startServer();
  // A delay that leaves no doubt the copy comes before the restore is due.
  EXPECT_EQ(paste(*helper, kDictated, R"(,"restoreDelayMs":1500)")["ok"], JsonValue(true));
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(copyText(kLaterCopy));

  shutDown(*helper);  // the restore has had its turn
  EXPECT_EQ(read("UTF8_STRING"), kLaterCopy);
}

TEST_F(HelperEndToEndTest, TwoQuickPastesBringBackTheClipboardFromBeforeTheFirst) {
  ASSERT_TRUE(copyText(kUserText));
  auto helper = startServer();
  EXPECT_EQ(paste(*helper, "first")["ok"], JsonValue(true));
  EXPECT_EQ(paste(*helper, "second")["ok"], JsonValue(true));

  EXPECT_TRUE(within(kGenerousWait, [&] { return hasText(kUserText); })) << read("UTF8_STRING");
  shutDown(*helper);
}

TEST_F(HelperEndToEndTest, HeldShiftLeavesTheTextOnTheClipboard) {
  ASSERT_TRUE(copyText(kUserText));
  auto helper = startServer();
  auto shift = holdKey("shift", XK_Shift_L, "2");

  JsonObject answer = paste(*helper, kDictated);
  EXPECT_EQ(answer["ok"], JsonValue(false));
  EXPECT_EQ(answer["code"], JsonValue(std::string("modifiers_held")));
  EXPECT_EQ(answer["copiedOnly"], JsonValue(true));
  shift.reset();  // Shift is let go

  // Past the default restore delay: nothing brings the old clipboard back.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(read("UTF8_STRING"), kDictated);
  shutDown(*helper);
}

// X puts a held Super into the synthetic Control-V, which then pastes
// nothing: the paste waits for Super to be let go, and fails rather than
// claim a paste that did not happen when it is held on.
TEST_F(HelperEndToEndTest, HeldSuperIsWaitedForAndNeverMakesAFalseSuccess) {
  auto window = openWindow("paste target");
  ASSERT_TRUE(copyText(kUserText));
  auto helper = startServer();
  {
    auto super = holdKey("super", XK_Super_L, "0.5");
    EXPECT_EQ(paste(*helper, kDictated, R"(,"restoreDelayMs":100)")["ok"], JsonValue(true));
    EXPECT_TRUE(within(kGenerousWait, [&] { return window->text("entry") == kDictated; }))
        << window->text("entry");
    EXPECT_TRUE(within(kGenerousWait, [&] { return hasText(kUserText); }));
  }
  {
    ASSERT_TRUE(window->setText("entry", ""));
    auto super = holdKey("super", XK_Super_L, "3");
    JsonObject answer = paste(*helper, kDictated);
    EXPECT_EQ(answer["ok"], JsonValue(false));
    EXPECT_EQ(answer["code"], JsonValue(std::string("cgevent_failed")));
    EXPECT_EQ(answer["copiedOnly"], JsonValue(false));
    EXPECT_EQ(read("UTF8_STRING"), kUserText) << "the user's clipboard is back at once";
  }
  EXPECT_EQ(window->text("entry"), "");
  shutDown(*helper);
}

TEST_F(HelperEndToEndTest, FrontmostNamesTheGtkWindowAndTargetPidBringsAnotherForward) {
  auto first = openWindow("first");
  auto helper = startServer();
  TestConnection connection(display());
  const std::string className = applicationClassOf(connection.display, first->pid());
  ASSERT_FALSE(className.empty());

  JsonObject front = request(*helper, R"({"v":1,"id":"f","op":"frontmost"})");
  EXPECT_EQ(front["ok"], JsonValue(true));
  EXPECT_EQ(front["name"], JsonValue(className));
  EXPECT_EQ(front["pid"], JsonValue(std::int64_t{first->pid()}));
  EXPECT_EQ(front["bundleId"], JsonValue(std::string("")));

  auto second = openWindow("second");
  ASSERT_TRUE(within(kGenerousWait, [&] {
    return request(*helper, R"({"v":1,"id":"f","op":"frontmost"})")["pid"] ==
           JsonValue(std::int64_t{second->pid()});
  }));
  const std::string target = R"(,"targetPid":)" + std::to_string(first->pid());
  EXPECT_EQ(paste(*helper, kDictated, target)["ok"], JsonValue(true));

  EXPECT_TRUE(within(kGenerousWait, [&] { return first->text("entry") == kDictated; }))
      << first->text("entry");
  EXPECT_EQ(second->text("entry"), "");
  EXPECT_EQ(request(*helper, R"({"v":1,"id":"f","op":"frontmost"})")["pid"],
            JsonValue(std::int64_t{first->pid()}));
  shutDown(*helper);
}

TEST_F(HelperEndToEndTest, KeyTapReportsKeysModifiersAndClicksInOrder) {
  HelperProcess tap({"--keytap"}, helperEnvironment());
  tap.write(R"({"secret":")" + secret_ + "\"}\n");
  std::optional<std::string> ready = tap.readLine(kGenerousWait);
  ASSERT_TRUE(ready);
  EXPECT_EQ(parsed(*ready), (JsonObject{{"ev", std::string("ready")}, {"pid", std::int64_t{tap.pid()}}}));

  for (const char* arguments : {"key a", "keydown shift", "keyup shift", "click 1"}) {
    ASSERT_EQ(runOnDisplay(display(), std::string("xdotool ") + arguments), 0) << arguments;
  }
  const std::vector<JsonObject> expected = {keyLine("keydown", 0, false),
                                            keyLine("keyup", 0, false),
                                            keyLine("keydown", 56, true),
                                            keyLine("keyup", 56, false),
                                            {{"ev", std::string("mousedown")}}};
  for (const JsonObject& line : expected) {
    std::optional<std::string> got = tap.readLine(kGenerousWait);
    ASSERT_TRUE(got) << "no line";
    EXPECT_EQ(parsed(*got), line) << *got;
  }

  tap.write(R"({"op":"shutdown"})"
            "\n");
  EXPECT_EQ(tap.wait(kGenerousWait), 0);
}

TEST_F(HelperEndToEndTest, SelfTestPassesOnTheX11Backend) {
  RunResult result = runHelper({"--self-test"}, "", helperEnvironment());
  EXPECT_EQ(result.out, "SELF_TEST_OK\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// The restored clipboard outlives the helper with a clipboard manager, also
// when the helper is told to stop while its restore is still pending.
TEST_F(HelperEndToEndTest, ClipboardManagerKeepsTheUsersClipboardAfterExit) {
  for (bool waitForRestore : {true, false}) {
    SCOPED_TRACE(waitForRestore ? "restored before shutdown" : "shutdown with the restore pending");
    MiniClipboardManager manager(display());
    ASSERT_TRUE(manager.ok());
    ASSERT_TRUE(copyText(kUserText));
    auto helper = startServer();
    EXPECT_EQ(paste(*helper, kDictated, R"(,"restoreDelayMs":500)")["ok"], JsonValue(true));
    if (waitForRestore) {
      ASSERT_TRUE(within(kGenerousWait, [&] { return hasText(kUserText); }));
    }

    shutDown(*helper);
    EXPECT_TRUE(manager.saved());
    EXPECT_EQ(read("UTF8_STRING"), kUserText);
  }
}

}  // namespace
}  // namespace tavu::test
