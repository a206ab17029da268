// Pastes by the built helper into real Wayland clients (GTK 3, GTK 4, foot)
// with the user's clipboard saved and given back, as on X11.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/wayland/wayland_platform.h"
#include "tests/process/helper_process.h"
#include "tests/wayland/wayland_peers.h"
#include "tests/wayland/wayland_windows.h"

namespace tavu::test {
namespace {

constexpr const char* kUtf8Mime = "text/plain;charset=utf-8";
// Decomposed e-acute: the helper pastes it composed (NFC).
constexpr const char* kDictated =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD e\xCC\x81 \xE2\x9C\x93";
constexpr const char* kDictatedNfc =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD \xC3\xA9 \xE2\x9C\x93";

std::string jsonEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One field of a response line, as text ("true", "12", "\"x\""), or "".
std::string field(const std::optional<std::string>& line, const char* key) {
  if (!line) return "";
  simdjson::dom::parser parser;
  simdjson::dom::element document;
  if (parser.parse(*line).get(document) != simdjson::SUCCESS) return "";
  simdjson::dom::element value;
  if (document[key].get(value) != simdjson::SUCCESS) return "";
  return simdjson::minify(value);
}

class WaylandPasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("WAYLAND_DISPLAY") == nullptr) GTEST_SKIP() << "no Wayland session";
  }

  // A helper on the session, past its hello (which makes its virtual
  // keyboard, so windows get keyboard focus).
  std::unique_ptr<HelperProcess> startHelper(std::map<std::string, std::string> env = {}) {
    env["TAVU_PLATFORM"] = "wayland";
    env["TAVU_HELPER_SECRET"] = secret_;
    auto helper = std::make_unique<HelperProcess>(std::vector<std::string>{"--stdio"}, env);
    helper->write(R"({"v":1,"id":"hello","op":"hello","secret":")" + secret_ + "\"}\n");
    auto hello = helper->readLine();
    EXPECT_EQ(field(hello, "ok"), "true") << hello.value_or("<none>");
    return helper;
  }

  std::optional<std::string> paste(HelperProcess& helper, const std::string& text,
                                   const std::string& extra = "") {
    helper.write(R"({"v":1,"id":"p","op":"paste","text":")" + jsonEscaped(text) + "\"" + extra + "}\n");
    return helper.readLine();
  }

  const std::string secret_ = makeSecret();
};

// The user's item of several types (a 20 MB image among them) is given back
// byte for byte once the text has landed, in GTK 3 and GTK 4 alike.
TEST_F(WaylandPasteTest, PasteLandsExactlyAndEveryMimeTypeComesBack) {
  auto helper = startHelper();
  platform::wayland::WaylandStart user = platform::wayland::makeWaylandPlatform();
  ASSERT_TRUE(user.platform) << user.failure;
  const ByteString png = binaryBytes(20 * 1024 * 1024);
  const ByteString html = "<i>user</i>";
  for (const std::string gtk : {"3", "4"}) {
    SCOPED_TRACE("GTK " + gtk);
    if (!gtkAvailable(gtk)) {
      ADD_FAILURE() << "GTK " << gtk << " bindings missing";
      continue;
    }
    platform::NewPasteboardItem item;
    item.setDataForType(platform::Bytes(png.begin(), png.end()), "image/png");
    item.setDataForType(platform::Bytes(html.begin(), html.end()), "text/html");
    std::vector<platform::NewPasteboardItem> items;
    items.push_back(std::move(item));
    user.platform->generalPasteboard().clearContents();
    user.platform->generalPasteboard().writeObjects(std::move(items));

    GtkTextWindow window(gtk, "tavu.gtk" + gtk);
    ASSERT_TRUE(window.ready());
    auto response = paste(*helper, kDictated, R"(,"restoreDelayMs":300)");
    EXPECT_EQ(field(response, "ok"), "true") << response.value_or("<none>");
    EXPECT_TRUE(eventually([&] { return window.text() == kDictatedNfc; })) << window.text();
    EXPECT_TRUE(eventually([&] { return wlPaste("text/html") == html; }));
    EXPECT_EQ(wlPaste("image/png"), png);
  }
}

// Two pastes in quick succession land in order, each once (the window must
// not have its read of the first cut short by the second), and the
// clipboard the user had before the first comes back, not a paste's text.
TEST_F(WaylandPasteTest, TwoQuickPastesLandInOrderAndTheUsersClipboardComesBack) {
  auto helper = startHelper();
  ASSERT_TRUE(wlCopy(kUtf8Mime, "user's own"));
  GtkTextWindow window("3", "tavu.quick");
  ASSERT_TRUE(window.ready());
  EXPECT_EQ(field(paste(*helper, "one "), "ok"), "true");
  EXPECT_EQ(field(paste(*helper, "two"), "ok"), "true");
  EXPECT_TRUE(eventually([&] { return window.text() == "one two"; })) << window.text();
  EXPECT_TRUE(eventually([] { return wlPaste(kUtf8Mime) == "user's own"; }));
}

// The text readers work through AT-SPI on Wayland as on X11.
TEST_F(WaylandPasteTest, CursorContextIsReadThroughAccessibility) {
  auto helper = startHelper();
  GtkTextWindow window("3", "tavu.reader");
  ASSERT_TRUE(window.ready());
  EXPECT_EQ(field(paste(*helper, kDictated), "ok"), "true");
  ASSERT_TRUE(eventually([&] { return window.text() == kDictatedNfc; }));
  helper->write(R"({"v":1,"id":"c","op":"read-cursor-context"})"
                "\n");
  auto context = helper->readLine();
  EXPECT_EQ(field(context, "text"), std::string("\"") + kDictatedNfc + "\"") << context.value_or("<none>");
}

// A copy the user makes while the restore waits is newer than the saved
// clipboard, and stays.
TEST_F(WaylandPasteTest, UserCopyDuringTheRestoreDelaySurvives) {
  auto helper = startHelper();
  ASSERT_TRUE(wlCopy(kUtf8Mime, "older"));
  auto response = paste(*helper, "dictated", R"(,"restoreDelayMs":500)");
  EXPECT_EQ(field(response, "ok"), "true");
  ASSERT_TRUE(wlCopy(kUtf8Mime, "newer"));
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(wlPaste(kUtf8Mime), "newer");
}

// A terminal, which reads the clipboard through the core protocol rather than
// data control, receives the text too.
TEST_F(WaylandPasteTest, PasteReachesFoot) {
  auto helper = startHelper();
  FootTerminal foot("tavu.foot");
  ASSERT_TRUE(foot.ready());
  EXPECT_EQ(field(paste(*helper, kDictated), "ok"), "true");
  EXPECT_TRUE(eventually([&] { return foot.received() == kDictatedNfc; })) << foot.received();
}

// Where the compositor offers no virtual keyboard (KWin, mutter), the paste
// cannot be made: the text stays on the clipboard for the user, and says so.
TEST_F(WaylandPasteTest, WithoutVirtualKeyboardTheTextIsLeftToPasteByHand) {
  auto helper = startHelper({{"TAVU_TEST_WAYLAND_HIDDEN_GLOBALS", "zwp_virtual_keyboard_manager_v1"}});
  ASSERT_TRUE(wlCopy(kUtf8Mime, "older"));
  auto response = paste(*helper, "by hand", R"(,"restoreDelayMs":100)");
  EXPECT_EQ(field(response, "ok"), "false");
  EXPECT_EQ(field(response, "copiedOnly"), "true");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(wlPaste(kUtf8Mime), "by hand");
}

// sway names the focused window's process and application, and a paste aimed
// at another window's process brings that window forward first.
TEST_F(WaylandPasteTest, FrontmostIsTheFocusedWindowAndTargetPidActivatesAnother) {
  if (std::getenv("SWAYSOCK") == nullptr) GTEST_SKIP() << "no sway session";
  // Its virtual keyboard gives the windows keyboard focus.
  auto keyboardKeeper = startHelper();
  GtkTextWindow first("3", "tavu.first");
  ASSERT_TRUE(first.ready());
  GtkTextWindow second("3", "tavu.second");
  ASSERT_TRUE(second.ready());
  // sway's IPC; then, without it, the compositor's window list with the pids
  // of the accessible windows of the same title. Each round pastes into the
  // window that was not focused.
  struct Round {
    bool swayIpc;
    GtkTextWindow& focused;
    GtkTextWindow& target;
    const char* bundleId;
  };
  const Round rounds[] = {{true, second, first, "\"tavu.second\""}, {false, first, second, "\"tavu.first\""}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.swayIpc ? "sway IPC" : "foreign-toplevel list");
    std::map<std::string, std::string> env;
    if (!round.swayIpc) env["SWAYSOCK"] = "";
    auto helper = startHelper(env);
    helper->write(R"({"v":1,"id":"f","op":"frontmost"})"
                  "\n");
    auto frontmost = helper->readLine();
    EXPECT_EQ(field(frontmost, "pid"), std::to_string(round.focused.pid())) << frontmost.value_or("<none>");
    EXPECT_EQ(field(frontmost, "bundleId"), round.bundleId);

    const std::string focusedText = round.focused.text();
    auto response = paste(*helper, "to the other", ",\"targetPid\":" + std::to_string(round.target.pid()));
    EXPECT_EQ(field(response, "ok"), "true");
    EXPECT_TRUE(eventually([&] { return round.target.text() == "to the other"; })) << round.target.text();
    EXPECT_EQ(round.focused.text(), focusedText);
  }
}

// No Wayland protocol lets a client listen to global keys and this machine
// has no readable input devices: the key tap says it cannot run.
TEST_F(WaylandPasteTest, KeyTapReportsHonestlyThatItCannotListen) {
  HelperProcess tap({"--keytap"}, {{"TAVU_PLATFORM", "wayland"}, {"TAVU_HELPER_SECRET", secret_}});
  tap.write(R"({"secret":")" + secret_ + "\"}\n");
  auto line = tap.readLine();
  EXPECT_EQ(field(line, "ev"), "\"error\"") << line.value_or("<none>");
  EXPECT_EQ(tap.wait(), 2);
}

// Two helpers on one session (two parents, or a restarted parent whose old
// helper is still finishing): the second pastes while the first still owes
// the user's clipboard back, which must come back all the same.
TEST_F(WaylandPasteTest, SecondHelperPastingDuringTheFirstsDelayLeavesTheUsersClipboard) {
  ASSERT_TRUE(wlCopy(kUtf8Mime, "user's own"));
  auto first = startHelper();
  auto second = startHelper();
  EXPECT_EQ(field(paste(*first, "from the first", R"(,"restoreDelayMs":1000)"), "ok"), "true");
  EXPECT_EQ(field(paste(*second, "from the second"), "ok"), "true");
  EXPECT_EQ(wlPaste(kUtf8Mime), "from the second");
  // The first waits for the second's text to settle (about 2 s) first.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wlPaste(kUtf8Mime) != "user's own" && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(wlPaste(kUtf8Mime), "user's own");
}

}  // namespace
}  // namespace tavu::test
