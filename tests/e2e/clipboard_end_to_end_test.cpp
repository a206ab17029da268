// The built helper's paste against clipboard owners that misbehave, written
// with python3-xlib (tests/e2e/selection_peer.py): an endless INCR transfer,
// a slow owner, one with thousands of targets, one whose targets carry other
// property types and formats, and a user who copies the moment our restore
// takes the clipboard. The user's clipboard must always end as the user
// left it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/xvfb_server.h"
#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"
#include "tests/process/sanitized_build.h"

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kGenerousWait = 20s;

// A selection_peer.py process with its standard output piped to us. The
// owner's spec goes through a file: it can be longer than one argument may be.
class Peer {
 public:
  Peer(const std::string& display, const std::vector<std::string>& args, const std::string& spec = "") {
    if (!spec.empty()) {
      char path[] = "/tmp/tavu-peer-spec-XXXXXX";
      int fd = ::mkstemp(path);
      if (fd < 0) return;
      specPath_ = path;
      for (std::size_t done = 0; done < spec.size();) {
        ssize_t n = ::write(fd, spec.data() + done, spec.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::setenv("DISPLAY", display.c_str(), 1);
      std::string script = std::string(TAVU_SOURCE_DIR) + "/tests/e2e/selection_peer.py";
      std::vector<std::string> all{"/usr/bin/python3", script};
      all.insert(all.end(), args.begin(), args.end());
      if (!specPath_.empty()) all.push_back(specPath_);
      std::vector<char*> argv;
      for (auto& arg : all) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Peer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (!specPath_.empty()) ::unlink(specPath_.c_str());
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  /// The next line of output, or nothing at its end or after `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = kGenerousWait) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  /// Whether the process has ended (an owner ends when it loses CLIPBOARD).
  bool ended() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string specPath_;
};

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// One served target as the peer's JSON spec wants it.
std::string target(const std::string& name, const std::string& type, int format, const std::string& bytes) {
  return R"({"target":")" + name + R"(","type":")" + type + R"(","format":)" + std::to_string(format) +
         R"(,"hex":")" + hex(bytes) + "\"}";
}

std::string targetList(const std::vector<std::string>& targets) {
  std::string out = "[";
  for (const auto& t : targets) out += (out.size() > 1 ? "," : "") + t;
  return out + "]";
}

class ClipboardEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start"; }

  std::map<std::string, std::string> environment(std::map<std::string, std::string> more = {}) const {
    std::map<std::string, std::string> env{{"TAVU_PLATFORM", "x11"},        {"DISPLAY", xvfb_.display()},
                                           {"TAVU_HELPER_SECRET", secret_}, {"DBUS_SESSION_BUS_ADDRESS", ""},
                                           {"AT_SPI_BUS_ADDRESS", ""},      {"XDG_RUNTIME_DIR", ""}};
    env.merge(more);
    return env;
  }
  std::unique_ptr<HelperProcess> startServer(std::map<std::string, std::string> more = {}) {
    auto helper = std::make_unique<HelperProcess>(std::vector<std::string>{"--stdio"}, environment(more));
    EXPECT_EQ(request(*helper, R"({"v":1,"id":"hello","op":"hello","secret":")" + secret_ + "\"}")["ok"],
              JsonValue(true));
    return helper;
  }
  static JsonObject request(HelperProcess& helper, const std::string& line) {
    helper.write(line + "\n");
    std::optional<std::string> answer = helper.readLine(kGenerousWait);
    return answer ? parsed(*answer) : JsonObject{};
  }
  static JsonObject paste(HelperProcess& helper, const std::string& more = "") {
    return request(helper,
                   R"({"v":1,"id":"p","op":"paste","text":"dictated","activateTarget":false)" + more + "}");
  }
  // An owner serving `spec`, once it owns CLIPBOARD.
  std::unique_ptr<Peer> owner(const std::string& spec) {
    auto peer = std::make_unique<Peer>(xvfb_.display(), std::vector<std::string>{"own"}, spec);
    EXPECT_EQ(peer->readLine(), "owning") << spec.substr(0, 200);
    return peer;
  }
  // Every target CLIPBOARD offers now, as "target type format hex" lines.
  std::set<std::string> clipboard() {
    Peer reader(xvfb_.display(), {"read"});
    std::set<std::string> out;
    while (std::optional<std::string> line = reader.readLine()) {
      JsonObject o = parsed(*line);
      out.insert(std::get<std::string>(o["target"]) + " " + std::get<std::string>(o["type"]) + " " +
                 std::to_string(std::get<std::int64_t>(o["format"])) + " " + std::get<std::string>(o["hex"]));
    }
    return out;
  }
  // The clipboard once it stops changing: the same twice, 300 ms apart.
  std::set<std::string> settledClipboard() {
    std::set<std::string> last = clipboard();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(300ms);
      std::set<std::string> now = clipboard();
      if (now == last) return now;
      last = std::move(now);
    }
    return last;
  }

  XvfbServer xvfb_;
  std::string secret_ = makeSecret();
};

const std::string kUserText = "the user's text";

// An owner whose INCR transfer never ends, and one whose data is larger than
// the limit: the paste answers, leaves the clipboard to its owner and pastes
// nothing, and the helper's memory stays bounded.
TEST_F(ClipboardEndToEndTest, ClipboardThatCannotBeSavedInFullIsLeftAloneAndNothingIsPasted) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string spec;
  };
  const std::string big(200000, 'x');  // one request of the peer's: under 256 KiB
  const Case cases[] = {
      {"endless INCR",
       {},
       R"({"endless":"image/png","targets":)" +
           targetList({target("UTF8_STRING", "UTF8_STRING", 8, kUserText)}) + "}"},
      {"more than the limit",
       {{"TAVU_CLIPBOARD_MAX_BYTES", "100000"}},
       R"({"targets":)" +
           targetList({target("UTF8_STRING", "UTF8_STRING", 8, kUserText),
                       target("image/png", "image/png", 8, big)}) +
           "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto helper = startServer(c.env);
    auto user = owner(c.spec);
    JsonObject answer = paste(*helper);
    EXPECT_EQ(answer["ok"], JsonValue(false));
    EXPECT_EQ(answer["code"], JsonValue(std::string("clipboard_unsaved")));
    EXPECT_EQ(answer["copiedOnly"], JsonValue(false));
    EXPECT_FALSE(user->ended()) << "the user's owner lost the clipboard";
    // At most the default limit (256 MiB) and the helper itself.
    if (!kSanitizedBuild) {
      EXPECT_LT(statusKilobytes(helper->pid(), "VmHWM").value_or(0), 400 * 1024);
    }
    // Asked not to keep the clipboard, the paste goes ahead.
    EXPECT_EQ(paste(*helper, R"(,"preserveClipboard":false)")["ok"], JsonValue(true));
    EXPECT_EQ(request(*helper, R"({"v":1,"id":"bye","op":"shutdown"})")["ok"], JsonValue(true));
    EXPECT_EQ(helper->wait(kGenerousWait), 0);
  }
}

// An owner that takes 0.3 s for every answer: offering MULTIPLE, all twelve
// targets come in one answer and the paste goes ahead; without MULTIPLE,
// one after another they pass the snapshot's deadline, and the clipboard
// stays as it is.
TEST_F(ClipboardEndToEndTest, SlowOwnerIsReadInOneRequestOrLeftAlone) {
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) {
    twelve.push_back(target("text/x-part" + std::to_string(i), "text/x-part" + std::to_string(i), 8,
                            "part " + std::to_string(i)));
  }
  for (bool multiple : {true, false}) {
    SCOPED_TRACE(multiple ? "with MULTIPLE" : "one at a time");
    auto helper = startServer();
    auto user = owner(R"({"delay":0.3,"multiple":)" + std::string(multiple ? "true" : "false") +
                      R"(,"targets":)" + targetList(twelve) + "}");
    std::set<std::string> before = clipboard();
    ASSERT_EQ(before.size(), 12u);
    JsonObject answer = paste(*helper, R"(,"restoreDelayMs":0)");
    if (multiple) {
      EXPECT_EQ(answer["ok"], JsonValue(true));
      EXPECT_EQ(settledClipboard(), before);
    } else {
      EXPECT_EQ(answer["code"], JsonValue(std::string("clipboard_unsaved")));
      EXPECT_FALSE(user->ended());
    }
  }
}

// More targets than any real clipboard holds: not saved, left alone.
TEST_F(ClipboardEndToEndTest, OwnerWithTooManyTargetsIsLeftAlone) {
  std::vector<std::string> many;
  for (int i = 0; i < 5000; ++i) many.push_back(target("x-many/" + std::to_string(i), "STRING", 8, "m"));
  auto helper = startServer();
  auto user = owner(R"({"targets":)" + targetList(many) + "}");
  EXPECT_EQ(paste(*helper)["code"], JsonValue(std::string("clipboard_unsaved")));
  EXPECT_FALSE(user->ended());
}

// What comes back is what the owner served: every target with its own
// property type, format and bytes, and no target the owner did not offer.
TEST_F(ClipboardEndToEndTest, RestoredClipboardIsByteExactWithItsOwnTypesAndFormats) {
  const std::string sixteen("\x01\x00\x02\x00\xff\xff", 6);
  const std::string thirtyTwo("\x01\x00\x00\x00\x78\x56\x34\x12", 8);
  const std::vector<std::vector<std::string>> owners = {
      {target("STRING", "STRING", 8, "caf\xe9 latin-1 only")},
      {target("UTF8_STRING", "UTF8_STRING", 8, "caf\u00e9"), target("STRING", "STRING", 8, "owner's own")},
      {target("text/html", "UTF8_STRING", 8, "<b>bold</b>"), target("TEXT", "COMPOUND_TEXT", 8, "compound"),
       target("application/x-sixteen", "x-sixteen", 16, sixteen),
       target("application/x-counts", "INTEGER", 32, thirtyTwo)},
  };
  for (const auto& targets : owners) {
    SCOPED_TRACE(targets.front());
    auto helper = startServer();
    auto user = owner(R"({"targets":)" + targetList(targets) + "}");
    std::set<std::string> before = clipboard();
    ASSERT_EQ(before.size(), targets.size());
    EXPECT_EQ(paste(*helper, R"(,"restoreDelayMs":0)")["ok"], JsonValue(true));
    EXPECT_EQ(settledClipboard(), before);
  }
}

// A user who copies the very moment our restore takes the clipboard keeps
// that copy, also when the clipboard restored is large: the restore takes
// the clipboard once, ready, and never over a newer copy.
TEST_F(ClipboardEndToEndTest, CopyMadeTheMomentTheRestoreTakesTheClipboardWins) {
  // Reading 4000 targets under the snapshot's one-second budget is what makes
  // the restore large; a sanitizer's slowdown breaks the budget, not the race.
  if (kSanitizedBuild) GTEST_SKIP() << "time budget";
  std::vector<std::string> many;
  for (int i = 0; i < 4000; ++i) many.push_back(target("x-big/" + std::to_string(i), "STRING", 8, "b"));
  auto helper = startServer();
  auto user = owner(R"({"multiple":true,"targets":)" + targetList(many) + "}");
  // It copies after two changes by others: our paste, then our restore.
  Peer racer(
      xvfb_.display(), {"own"},
      R"({"after":2,"targets":)" + targetList({target("UTF8_STRING", "UTF8_STRING", 8, kUserText)}) + "}");
  ASSERT_EQ(racer.readLine(), "watching");
  EXPECT_EQ(paste(*helper, R"(,"restoreDelayMs":100)")["ok"], JsonValue(true));
  EXPECT_EQ(racer.readLine(), "owning");
  EXPECT_EQ(settledClipboard(), (std::set<std::string>{"UTF8_STRING UTF8_STRING 8 " + hex(kUserText)}));
  EXPECT_FALSE(racer.ended()) << "the copy was overwritten";
}

}  // namespace
}  // namespace tavu::test
