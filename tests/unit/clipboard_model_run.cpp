#include "tests/unit/clipboard_model_run.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "paste/pasteboard_snapshot.h"
#include "server/stdio_server.h"
#include "tests/fake/fake_platform.h"
#include "tests/process/json_test_util.h"
#include "tests/unit/clipboard_model.h"
#include "tests/unit/stdin_from_text.h"
#include "wire/json_line_writer.h"

namespace tavu::test::model {
namespace {

constexpr std::uint64_t kMs = 1'000'000;
constexpr std::int32_t kTargetPid = 77;
constexpr int kFocusedId = 1;
constexpr std::uint16_t kVirtualKeyC = 8;
constexpr std::uint16_t kVirtualKeyV = 9;
const std::string kSecret = "0123456789abcdef0123456789abcdef";

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string requestLine(const std::string& id, const PasteStep& paste) {
  std::string line = R"({"v":1,"id":")" + id + R"(","op":"paste")";
  if (paste.text >= 0) line += ",\"text\":" + jsonString(kDictatedTexts[paste.text].sent);
  if (paste.preserve) line += std::string(",\"preserveClipboard\":") + (*paste.preserve ? "true" : "false");
  if (paste.restoreDelayMs) line += ",\"restoreDelayMs\":" + std::to_string(*paste.restoreDelayMs);
  if (paste.target != PasteStep::Target::kNone) line += ",\"targetPid\":" + std::to_string(kTargetPid);
  return line + "}\n";
}

std::string requestLine(const std::string& id, const ReadStep& read) {
  std::string line = R"({"v":1,"id":")" + id + R"(","op":"read-selected-text")";
  if (read.allowFallback) {
    line += std::string(",\"allowCmdCFallback\":") + (*read.allowFallback ? "true" : "false");
  }
  return line + "}\n";
}

bool isRequest(const Step& step) {
  return std::holds_alternative<PasteStep>(step) || std::holds_alternative<ReadStep>(step);
}

std::string stepId(std::size_t index) { return "s" + std::to_string(index + 1); }

// "ok" (a read adds its source and text), or the code with the copiedOnly flag.
std::string outcomeOf(const JsonObject& response) {
  auto text = [&](const char* key) {
    auto it = response.find(key);
    return it != response.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : std::string("(absent)");
  };
  auto ok = response.find("ok");
  if (ok == response.end() || !std::holds_alternative<bool>(ok->second)) return "(no ok)";
  if (std::get<bool>(ok->second)) {
    return response.contains("source") ? "ok " + text("source") + " " + text("text") : "ok";
  }
  std::string outcome = text("code");
  if (auto copied = response.find("copiedOnly"); copied != response.end()) {
    outcome += std::get<bool>(copied->second) ? " copiedOnly" : " !copiedOnly";
  }
  return outcome;
}

// A copy by the focused application on its way to the clipboard.
struct AppCopyInFlight {
  std::uint64_t atNs;
  Board contents;
  bool landed = false;
  bool scheduled = false;
};

class SessionRun {
 public:
  explicit SessionRun(const Sequence& sequence) : sequence_(sequence) {
    fake_.environment["TAVU_HELPER_SECRET"] = kSecret;
    fake_.mainLoopRunsBackgroundWork = true;
    fake_.applications[kTargetPid] = {"Target", "com.example.target", kTargetPid, false};
  }

  std::optional<std::string> run() {
    std::string input = R"({"v":1,"id":"hello","op":"hello","secret":")" + kSecret + "\"}\n";
    for (std::size_t i = 0; i < sequence_.steps.size(); ++i) {
      const Step& step = sequence_.steps[i];
      if (const auto* paste = std::get_if<PasteStep>(&step)) input += requestLine(stepId(i), *paste);
      if (const auto* read = std::get_if<ReadStep>(&step)) input += requestLine(stepId(i), *read);
    }
    if (sequence_.ending == Ending::kShutdown) {
      input += std::string(R"({"v":1,"id":"bye","op":"shutdown"})") + "\n";
      input += std::string(R"({"v":1,"id":"late","op":"paste","text":"late"})") + "\n";
    }
    std::int32_t status;
    {
      JsonLineWriter out([this](std::string_view line) { onResponse(std::string(line)); });
      StdinFromText stdinText(input);
      status = runStdioServer(fake_, out);
    }
    if (divergence_) return divergence_;
    if (status != 0) return "the server ended with status " + std::to_string(status);
    if (!sawEnd_) return "the session's last request was never answered";
    model_.endSession();
    compareBoard("after the session ended (pending work done)");
    if (!divergence_ && fake_.pendingTimers() != 0) {
      divergence_ = "work still scheduled after the server returned";
    }
    return divergence_;
  }

 private:
  // Runs on the main thread as each answer is written, before the next line
  // is read: the place of everything that happens between two requests.
  void onResponse(const std::string& line) {
    if (divergence_) return;
    JsonObject response = parsed(line);
    if (!sawHello_) {
      sawHello_ = true;
      if (outcomeOf(response) != "ok") fail("hello was refused: " + line);
      runUntilNextRequest();
      return;
    }
    if (current_) {
      const std::size_t index = *current_;
      current_.reset();
      finishRequest(index, response, line);
      if (!divergence_) runUntilNextRequest();
      return;
    }
    if (sequence_.ending == Ending::kShutdown && !sawEnd_) {
      sawEnd_ = true;
      if (outcomeOf(response) != "ok") fail("shutdown was refused: " + line);
      return;
    }
    fail("an answer after the session's end: " + line);
  }

  void runUntilNextRequest() {
    while (!divergence_ && next_ < sequence_.steps.size()) {
      const std::size_t index = next_++;
      const Step& step = sequence_.steps[index];
      stepStartNs_ = fake_.nowNs;
      postedBefore_ = fake_.posted.size();
      if (const auto* paste = std::get_if<PasteStep>(&step)) {
        prepare(*paste);
      } else if (const auto* read = std::get_if<ReadStep>(&step)) {
        prepare(*read);
      } else if (const auto* copy = std::get_if<UserCopyStep>(&step)) {
        fake_.general.userCopy(copy->contents);
        model_.userCopy(copy->contents);
        compareBoard("after step " + std::to_string(index + 1));
      } else {
        fake_.advance(std::get<AdvanceStep>(step).ms * kMs);
        model_.advanceTo(fake_.nowNs);
        compareBoard("after step " + std::to_string(index + 1));
      }
      if (isRequest(step)) {
        current_ = index;
        return;
      }
    }
    if (sequence_.ending == Ending::kEndOfInput) sawEnd_ = true;
  }

  void setSwitch(const char* name, bool on) {
    if (on) {
      fake_.environment[name] = "1";
    } else {
      fake_.environment.erase(name);
    }
  }

  void focus(const char* role, const char* selection) {
    fake_.elements[fake::kSystemWideId]["AXFocusedUIElement"] = {fake::AXError::kSuccess,
                                                                 fake::FakeElementId{kFocusedId}};
    fake_.elements[kFocusedId] = {{"AXRole", {fake::AXError::kSuccess, std::string(role)}}};
    if (selection != nullptr) {
      fake_.elements[kFocusedId]["AXSelectedText"] = {fake::AXError::kSuccess, std::string(selection)};
    }
  }

  void prepare(const PasteStep& paste) {
    fake_.secureInput = paste.secureInput;
    fake_.trusted = paste.trusted;
    fake_.failEventSource = paste.eventSourceFails;
    setSwitch("TAVU_TEST_SIMULATE_AX_OFF", paste.axOffSwitch);
    setSwitch("TAVU_TEST_SIMULATE_CGEVENT_FAIL", paste.eventFailSwitch);
    focus(paste.secureField ? "AXSecureTextField" : "AXTextField", nullptr);
    fake_.applications[kTargetPid].isActive = paste.target == PasteStep::Target::kActive;
    copyWhileWaiting_ = paste.userCopyWhileWaiting;
    const std::uint64_t releaseNs = fake_.nowNs + static_cast<std::uint64_t>(paste.heldMs) * kMs;
    const std::uint64_t flags = paste.heldFlags;
    // The first look at the modifiers comes right after the dictated text
    // went on the clipboard: the user's copy lands there.
    fake_.modifierFlags = [this, releaseNs, flags](std::uint64_t now) {
      if (copyWhileWaiting_) {
        fake_.general.userCopy(*copyWhileWaiting_);
        copyWhileWaiting_.reset();
      }
      return now < releaseNs ? flags : 0;
    };
  }

  void prepare(const ReadStep& read) {
    fake_.secureInput = read.secureInput;
    fake_.trusted = read.trusted;
    fake_.failEventSource = read.eventSourceFails;
    setSwitch("TAVU_TEST_SIMULATE_AX_OFF", read.axOffSwitch);
    using Focus = ReadStep::Focus;
    switch (read.focus) {
      case Focus::kNone:
        fake_.elements[fake::kSystemWideId].erase("AXFocusedUIElement");
        break;
      case Focus::kNoSelection:
        focus("AXTextField", nullptr);
        break;
      case Focus::kBlankSelection:
        focus("AXTextField", kBlankAxSelection);
        break;
      case Focus::kSelection:
        focus("AXTextField", kAxSelection);
        break;
      case Focus::kSecureField:
        focus("AXSecureTextField", nullptr);
        break;
    }
    readApp_ = read.app;
    // Copies land as the helper looks at the clipboard, once they are due.
    fake_.general.onCall = [this](fake::FakePasteboard&, std::string_view call) {
      if (call == "changeCount") landDueCopies();
    };
  }

  // The focused application copies once it has seen Command-C go down.
  void landDueCopies() {
    if (readApp_) {
      for (std::size_t i = postedBefore_; i < fake_.posted.size(); ++i) {
        const auto& key = fake_.posted[i];
        if (key.virtualKey != kVirtualKeyC || !key.keyDown) continue;
        copies_.push_back(std::make_shared<AppCopyInFlight>(
            AppCopyInFlight{key.atNs + readApp_->afterUs * 1000, readApp_->contents}));
        readApp_.reset();
        break;
      }
    }
    std::vector<std::shared_ptr<AppCopyInFlight>> due;
    for (const auto& copy : copies_) {
      if (!copy->landed && copy->atNs <= fake_.nowNs) due.push_back(copy);
    }
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->atNs < b->atNs; });
    for (const auto& copy : due) land(*copy);
  }

  void land(AppCopyInFlight& copy) {
    if (copy.landed) return;
    copy.landed = true;
    fake_.general.userCopy(copy.contents);
  }

  // Copies too slow for the helper's wait arrive on their own, later.
  void scheduleSlowCopies() {
    for (const auto& copy : copies_) {
      if (copy->landed || copy->scheduled) continue;
      copy->scheduled = true;
      fake_.dispatchAfter(copy->atNs, [this, copy] { land(*copy); });
    }
  }

  void resetWorld() {
    fake_.modifierFlags = nullptr;
    fake_.general.onCall = nullptr;
    fake_.secureInput = false;
    fake_.trusted = true;
    fake_.failEventSource = false;
    setSwitch("TAVU_TEST_SIMULATE_AX_OFF", false);
    setSwitch("TAVU_TEST_SIMULATE_CGEVENT_FAIL", false);
    copyWhileWaiting_.reset();
    readApp_.reset();
  }

  int shortcutsPosted(std::uint16_t virtualKey) const {
    return static_cast<int>(
        std::count_if(fake_.posted.begin() + static_cast<std::ptrdiff_t>(postedBefore_), fake_.posted.end(),
                      [&](const auto& key) { return key.virtualKey == virtualKey && key.keyDown; }));
  }

  void finishRequest(std::size_t index, const JsonObject& response, const std::string& line) {
    const Step& step = sequence_.steps[index];
    const std::string where = "step " + std::to_string(index + 1);
    Expectation expected;
    int posted;
    if (const auto* paste = std::get_if<PasteStep>(&step)) {
      expected = model_.paste(*paste, fake_.nowNs);
      posted = shortcutsPosted(kVirtualKeyV);
    } else {
      expected = model_.read(std::get<ReadStep>(step), stepStartNs_, fake_.nowNs);
      posted = shortcutsPosted(kVirtualKeyC);
      scheduleSlowCopies();
    }
    resetWorld();
    auto id = response.find("id");
    if (id == response.end() || id->second != JsonValue(stepId(index))) {
      return fail(where + ": answer to another request: " + line);
    }
    if (outcomeOf(response) != expected.outcome) {
      return fail(where + ": answered \"" + outcomeOf(response) + "\", the contract says \"" +
                  expected.outcome + "\" (" + line + ")");
    }
    if (posted != (expected.postsShortcut ? 1 : 0)) {
      return fail(where + ": posted the shortcut " + std::to_string(posted) + " times, the contract says " +
                  (expected.postsShortcut ? "once" : "never"));
    }
    // Work that fell due while the request ran (a restore waiting for the
    // lock, a slow copy) happens now, before anything else.
    fake_.runTimersUntil(fake_.nowNs);
    model_.advanceTo(fake_.nowNs);
    compareBoard("after " + where);
  }

  void compareBoard(const std::string& when) {
    if (divergence_) return;
    Board actual = fake_.general.contents();
    // One helper: which mark its dictated text carries is its own affair.
    for (Item& item : actual) {
      for (auto& [type, data] : item) {
        if (type == dictatedTextType) data.assign(kOurDictationMark.begin(), kOurDictationMark.end());
      }
    }
    if (actual == model_.board()) return;
    fail(when + ": the pasteboard holds " + describe(actual) + "\n    the contract says " +
         describe(model_.board()));
  }

  void fail(std::string what) {
    if (!divergence_) divergence_ = std::move(what);
  }

  const Sequence& sequence_;
  fake::FakePlatform fake_;
  ClipboardModel model_;
  std::size_t next_ = 0;
  std::optional<std::size_t> current_;
  bool sawHello_ = false;
  bool sawEnd_ = false;
  std::uint64_t stepStartNs_ = 0;
  std::size_t postedBefore_ = 0;
  std::optional<Board> copyWhileWaiting_;
  std::optional<ReadStep::AppCopy> readApp_;
  std::vector<std::shared_ptr<AppCopyInFlight>> copies_;
  std::optional<std::string> divergence_;
};

}  // namespace

std::optional<std::string> runAgainstModel(const Sequence& sequence) { return SessionRun(sequence).run(); }

}  // namespace tavu::test::model
