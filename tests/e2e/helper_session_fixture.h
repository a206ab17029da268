// The built helper on a private Xvfb, driven over pipes the way the dictation
// application drives it: the fixture and the peers that the end-to-end tests
// of the helper process share (xclip on the other end of CLIPBOARD, xdotool
// holding keys, GTK 3 windows as paste targets). Every wait polls up to a
// generous deadline; nothing here measures time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/atspi/gtk_window_process.h"
#include "tests/e2e/x11_selection_peers.h"
#include "tests/e2e/xvfb_server.h"
#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

namespace tavu::test {

// Far beyond what any step takes on a loaded machine: there only so that a
// broken build fails instead of hanging.
inline constexpr std::chrono::seconds kGenerousWait{20};

// Already in normalisation form C, so what arrives must be these very bytes.
inline const std::string kDictated =
    "Gr\u00fc\u00dfe aus K\u00f6ln \u2014 \u0d15\u0d4a\u0d1a\u0d4d\u0d1a\u0d3f \u2713 \U0001F600";
inline const std::string kUserText = "the user's own copy: na\u00efve caf\u00e9";
inline const std::string kLaterCopy = "copied by the user after the paste";

/// Polls `done` every 50 ms until it holds or `limit` has passed.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done);

/// A program running on the display in the background (xdotool holding a
/// key), waited for on destruction.
class BackgroundCommand {
 public:
  BackgroundCommand(const std::string& display, std::vector<std::string> args);
  ~BackgroundCommand();
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;

 private:
  pid_t pid_ = -1;
};

class HelperEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    display_ = xvfb_->display();
  }
  const std::string& display() const { return display_; }
  /// The X server goes away, as when the session ends.
  void killDisplay() { xvfb_.reset(); }

  /// The helper's environment: X11 on our Xvfb, off any accessibility bus.
  std::map<std::string, std::string> helperEnvironment() const;
  /// A request server that took our hello; `closed` lists standard
  /// descriptors it starts without.
  std::unique_ptr<HelperProcess> startServer(std::vector<int> closed = {});
  static JsonObject request(HelperProcess& helper, const std::string& line);
  static JsonObject paste(HelperProcess& helper, const std::string& text, const std::string& more = "");
  /// Ends the server as the parent does. Once it has exited, every restore it
  /// had scheduled has run and its clipboard was offered to a manager.
  static void shutDown(HelperProcess& helper);

  /// A GTK window with its entry emptied and focused.
  std::unique_ptr<GtkWindowProcess> openWindow(const std::string& title);

  ByteString read(const std::string& target);
  /// xclip's copy, once it owns CLIPBOARD.
  bool copyText(const std::string& text);
  bool hasText(const std::string& text) { return read("UTF8_STRING") == text; }
  /// Every data target the owner offers, with its bytes; the targets that
  /// describe the selection rather than hold data are left out.
  std::map<std::string, ByteString> offered();
  bool offers(const std::string& target);
  /// xdotool holding `key` (keysym `keysym`) down for `seconds` in the
  /// background; returns once the server has the key down.
  std::unique_ptr<BackgroundCommand> holdKey(const std::string& key, unsigned long keysym,
                                             const std::string& seconds);

  std::unique_ptr<XvfbServer> xvfb_ = std::make_unique<XvfbServer>();
  std::string display_;
  std::string secret_ = makeSecret();
};

}  // namespace tavu::test
