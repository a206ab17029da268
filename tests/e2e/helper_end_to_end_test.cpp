// The built helper on a private Xvfb among the programs a user has around:
// xclip on the other end of CLIPBOARD, xdotool for the user's own keys and
// clicks, GTK 3 windows as paste targets and a minimal clipboard manager.
#include <cstring>
#include <random>
#include <thread>

#include "tests/e2e/helper_session_fixture.h"

// Xlib's macros (None, Bool, Status) clash with the names above: after them.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/e2e/x11_test_support.h"

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

ByteString randomBytes(std::size_t size) {
  std::mt19937_64 random(7);
  ByteString out(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t word = random();
    std::memcpy(out.data() + i, &word, 8);
  }
  return out;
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
// nothing: the paste waits for Super to be let go like for Shift, and when it
// is held on gives the held-modifier answer with the text left to paste.
TEST_F(HelperEndToEndTest, HeldSuperIsWaitedForLikeShift) {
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
    EXPECT_EQ(answer["code"], JsonValue(std::string("modifiers_held")));
    EXPECT_EQ(answer["copiedOnly"], JsonValue(true));
    EXPECT_EQ(read("UTF8_STRING"), kDictated) << "the text is left for the user to paste";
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
