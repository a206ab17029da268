// The request server end to end on the fake platform. The first six bytes set
// up the fake desktop (trust, secure input, test switches, the focused
// element, the clipboard, held modifiers, failing key events, time between
// lines); the rest is what the parent writes to standard input. Every
// non-empty line gets exactly one response, a JSON object on one line with
// "v" 1, the request's "id" (empty when the line was refused as a whole) and
// "ok"; an empty line gets none; every line is handled until an
// authenticated shutdown; every accessibility element and key event is
// released by the end of its request; and the user's clipboard is back once
// the session is over, unless a paste was meant to leave its text there.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "server/stdio_server.h"
#include "tests/fake/fake_platform.h"
#include "unicode/utf8.h"
#include "wire/helper_request.h"
#include "wire/json_line_writer.h"

namespace {

using tavu::fuzz::JsonObject;
using tavu::fuzz::member;
using tavu::fuzz::require;

// The seeds and the dictionary carry this secret, so the fuzzer can log in.
constexpr std::string_view kSecret = "fuzz-secret-0123456789abcdefghijklmnop";
constexpr std::int32_t kFrontPid = 777;
constexpr std::int32_t kBackPid = 778;

// What the six leading bytes choose; every bit set is a departure from a
// trusted desktop with a plain text field in front.
struct Scenario {
  std::uint8_t desktop = 0;   // trust, secure input, front app, focus, key events
  std::uint8_t switches = 0;  // text test switches, held modifiers, the copy
  std::uint8_t focus = 0;     // the focused element's value and range, clipboard
  std::uint8_t timing = 0;    // time between lines, which key event fails
  std::int16_t cursor = 0;    // where the selection starts

  bool has(std::uint8_t byte, int bit) const { return (byte >> bit) & 1; }
};

constexpr std::size_t kScenarioBytes = 6;

Scenario readScenario(const std::uint8_t* data, std::size_t size) {
  std::uint8_t raw[kScenarioBytes] = {};
  std::memcpy(raw, data, std::min(size, kScenarioBytes));
  Scenario s;
  s.desktop = raw[0];
  s.switches = raw[1];
  s.focus = raw[2];
  s.timing = raw[3];
  s.cursor = static_cast<std::int16_t>(raw[4] | (raw[5] << 8));
  return s;
}

// The fake, with every line's handling watched from the main-queue hop.
class WatchedPlatform : public tavu::fake::FakePlatform {
 public:
  std::function<void(const std::function<void()>&)> aroundLine;
  void dispatchSyncMain(std::function<void()> work) override { aroundLine(work); }
  void dispatchAsyncMain(std::function<void()> work) override {
    if (!stopped) aroundLine(work);
  }
};

// An environment value cannot hold a NUL; take the line up to the first one.
std::string environmentText(const std::vector<std::string_view>& lines, std::size_t index) {
  if (index >= lines.size()) return {};
  std::string_view line = lines[index];
  return std::string(line.substr(0, line.find('\0')));
}

void setEnvironment(WatchedPlatform& fake, const Scenario& s, const std::vector<std::string_view>& lines) {
  auto& env = fake.environment;
  env["TAVU_HELPER_SECRET"] = std::string(kSecret);
  if (s.has(s.desktop, 2)) env["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
  if (s.has(s.desktop, 3)) env["TAVU_TEST_SIMULATE_SECURE_INPUT"] = "1";
  if (s.has(s.desktop, 7)) env["TAVU_TEST_SIMULATE_CGEVENT_FAIL"] = "1";
  if (s.has(s.switches, 0)) env["TAVU_TEST_SELECTED_TEXT"] = environmentText(lines, 0);
  if (s.has(s.switches, 1)) env["TAVU_TEST_CMDC_TEXT"] = environmentText(lines, 1);
  if (s.has(s.switches, 2)) env["TAVU_TEST_CURSOR_CONTEXT"] = environmentText(lines, 2);
  if (s.has(s.switches, 3)) env["TAVU_TEST_SIMULATE_INPUT_MON_OFF"] = "1";
  if (s.has(s.switches, 4)) env["TAVU_TEST_APPLE_FN_USAGE"] = environmentText(lines, 3);
}

std::int64_t selectionLocation(std::int16_t cursor) {
  if (cursor == std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (cursor == std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return std::int64_t{cursor} * 4;
}

// The focused element (id 1): a text field or a password field whose value is
// the whole input, so its text is as unruly as the fuzzer makes it.
void setFocusedElement(WatchedPlatform& fake, const Scenario& s, std::string_view body,
                       const std::vector<std::string_view>& lines) {
  using tavu::platform::AXError;
  if (s.has(s.desktop, 5)) {
    fake.elements[tavu::fake::kSystemWideId]["AXFocusedUIElement"] = {AXError::kNoValue, {}};
    return;
  }
  fake.elements[tavu::fake::kSystemWideId]["AXFocusedUIElement"] = {AXError::kSuccess,
                                                                    tavu::fake::FakeElementId{1}};
  auto& element = fake.elements[1];
  element["AXRole"] = {AXError::kSuccess,
                       std::string(s.has(s.desktop, 6) ? "AXSecureTextField" : "AXTextField")};
  switch (s.focus & 3) {
    case 0:
      element["AXValue"] = {AXError::kSuccess, std::string(body)};
      break;
    case 1:
      element["AXValue"] = {AXError::kSuccess, tavu::platform::AXNumber{1}};
      break;
    case 2:
      break;  // no value attribute
    case 3:
      element["AXValue"] = {AXError::kCannotComplete, {}};
      break;
  }
  std::int64_t length = s.has(s.timing, 7) ? 5 : 0;
  switch ((s.focus >> 2) & 3) {
    case 0:
      element["AXSelectedTextRange"] = {AXError::kSuccess,
                                        tavu::platform::AXRange{selectionLocation(s.cursor), length}};
      break;
    case 1:
      element["AXSelectedTextRange"] = {AXError::kSuccess, tavu::platform::AXOtherValue{}};
      break;
    case 2:
      break;  // no range attribute
    case 3:
      element["AXSelectedTextRange"] = {AXError::kFailure, {}};
      break;
  }
  if (s.has(s.focus, 4) && !lines.empty()) {
    element["AXSelectedText"] = {AXError::kSuccess, std::string(lines.back())};
  }
}

void setDesktop(WatchedPlatform& fake, const Scenario& s, std::string_view body,
                const std::vector<std::string_view>& lines) {
  fake.trusted = !s.has(s.desktop, 0);
  fake.secureInput = s.has(s.desktop, 1);
  fake.listenAccess = !s.has(s.focus, 6);
  fake.failEventSource = s.has(s.switches, 7);
  fake.failKeyEventNumber = (s.timing >> 4) & 7;
  if (s.has(s.focus, 7)) {
    fake.preference = std::string("2");
  } else {
    fake.preference = tavu::platform::PreferenceNumber{2};
  }
  // Window titles are whatever bytes an application set.
  tavu::platform::RunningApplication front{environmentText(lines, 4), "org.example.\xff", kFrontPid, true};
  fake.applications[kFrontPid] = front;
  fake.applications[kBackPid] = {"Back", "org.example.back", kBackPid, false};
  if (!s.has(s.desktop, 4)) fake.frontmost = front;
  setFocusedElement(fake, s, body, lines);

  if (s.has(s.focus, 5)) {
    using Item = tavu::platform::common::MemoryPasteboard::Item;
    tavu::platform::Bytes text{'c', 'l', 'i', 'p'};
    tavu::platform::Bytes html{'<', 'b', '>'};
    fake.general.userCopy(
        {Item{{"public.utf8-plain-text", text}, {"public.html", html}}, Item{{"public.png", {}}}});
  }
  if (s.has(s.switches, 5)) {
    // Shift stays down for the first two seconds of the session.
    const std::uint64_t until = fake.nowNs + 2'000'000'000;
    fake.modifierFlags = [until](std::uint64_t now) { return now < until ? tavu::platform::kFlagShift : 0; };
  }
  if (s.has(s.switches, 6)) {
    // The application in front answers a Command-C by copying the whole input.
    auto copied = std::make_shared<std::size_t>(0);
    fake.general.onChangeCountRead = [&fake, copied, body](tavu::fake::FakePasteboard& board) {
      if (fake.posted.size() == *copied) return;
      *copied = fake.posted.size();
      if (fake.posted.back().virtualKey == 8 && !fake.posted.back().keyDown) board.userCopyString(body);
    };
  }
}

// Standard input becomes this run's input; the server reads it to its end.
void replaceStandardInput(std::string_view bytes) {
  static tavu::fuzz::InputFile input;
  static bool redirected = false;
  input.fill(bytes);
  if (!redirected) {
    require(::dup2(input.fd(), STDIN_FILENO) == STDIN_FILENO, "dup2");
    redirected = true;
  }
}

// The response to one line, checked against what the line asked.
void checkResponse(const std::optional<tavu::HelperRequest>& request, const JsonObject& response) {
  const std::int64_t* v = member<std::int64_t>(response, "v");
  require(v != nullptr && *v == 1, "a response has \"v\" 1");
  require(member<bool>(response, "ok") != nullptr, "a response has a boolean \"ok\"");
  const std::string* id = member<std::string>(response, "id");
  require(id != nullptr, "a response has a text \"id\"");
  require(*id == (request ? request->id : std::string()), "the id is echoed, or empty for a refused line");
}

bool isShutdownServed(const std::optional<tavu::HelperRequest>& request, const JsonObject& response) {
  return request && request->op == "shutdown" && *member<bool>(response, "ok");
}

// Whether a paste may rightly leave its text on the clipboard for good: when
// the parent asked not to keep the clipboard, or the paste failed after its
// write (no trust, modifiers held). A refused secure field writes nothing;
// failed key events give the clipboard back at once.
bool pasteMayKeepItsText(const std::optional<tavu::HelperRequest>& request, const JsonObject& response) {
  if (!request || request->op != "paste") return false;
  if (!request->preserveClipboard.value_or(true)) return true;
  if (*member<bool>(response, "ok")) return false;
  const std::string* code = member<std::string>(response, "code");
  return code == nullptr || (*code != "secure_input" && *code != "cgevent_failed");
}

// The clipboard as the user sees it: the marker types are ours alone.
std::vector<tavu::platform::common::MemoryPasteboard::Item> userClipboard(tavu::fake::FakePasteboard& board) {
  auto items = board.contents();
  for (auto& item : items) {
    std::erase_if(item, [](const auto& rep) {
      return rep.first == "org.nspasteboard.TransientType" ||
             rep.first == "org.nspasteboard.AutoGeneratedType";
    });
  }
  std::erase_if(items, [](const auto& item) { return item.empty(); });
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scenario scenario = readScenario(data, size);
  const std::size_t skip = std::min(size, kScenarioBytes);
  const std::string_view body(reinterpret_cast<const char*>(data) + skip, size - skip);
  const std::vector<std::string_view> lines = tavu::fuzz::splitInputLines(body);

  WatchedPlatform fake;
  fake.mainLoopRunsBackgroundWork = true;
  setEnvironment(fake, scenario, lines);
  setDesktop(fake, scenario, body, lines);
  const std::uint64_t pauseNs = std::uint64_t{scenario.timing & 15u} * 100'000'000;

  std::vector<std::string> written;
  tavu::JsonLineWriter out([&written](std::string_view line) { written.emplace_back(line); });
  std::size_t handled = 0;
  bool shutdownServed = false;
  bool clipboardMayChange = false;
  const auto clipboardBefore = userClipboard(fake.general);
  fake.aroundLine = [&](const std::function<void()>& work) {
    require(handled < lines.size(), "no more lines are handled than were sent");
    require(!shutdownServed, "nothing is handled after a shutdown");
    // Time passes between requests, so delayed clipboard restores fall due.
    fake.advance(pauseNs);
    const std::size_t before = written.size();
    work();
    const std::string_view line = lines[handled++];
    require(fake.liveElements == 0, "accessibility elements are released");
    require(fake.liveEvents == 0, "event sources and key events are released");
    if (line.empty()) {
      require(written.size() == before, "an empty line gets no response");
      return;
    }
    require(written.size() == before + 1, "a non-empty line gets exactly one response");
    JsonObject response = tavu::fuzz::requireJsonLine(written.back());
    const auto request = tavu::decodeHelperRequest(tavu::unicode::sanitizeUtf8(line));
    checkResponse(request, response);
    shutdownServed = isShutdownServed(request, response);
    clipboardMayChange = clipboardMayChange || pasteMayKeepItsText(request, response);
  };

  replaceStandardInput(body);
  require(tavu::runStdioServer(fake, out) == 0, "the server ends with status 0");
  require(handled == lines.size() || shutdownServed, "every line is handled until a shutdown");
  require(fake.pendingTimers() == 0, "pending clipboard restores run before the server returns");
  require(fake.liveElements == 0 && fake.liveEvents == 0, "nothing is left unreleased");
  // Pastes and copies borrow the user's clipboard; once every restore has run
  // it holds what it held before, unless a paste rightly left its text.
  if (!clipboardMayChange) {
    require(userClipboard(fake.general) == clipboardBefore, "the clipboard comes back");
  }
  return 0;
}
