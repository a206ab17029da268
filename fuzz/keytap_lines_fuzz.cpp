// The key-tap session end to end on the fake platform: the handshake line, the
// input watcher's lines and the tap's events. Byte 0 sets up the desktop,
// byte 1 counts the events that follow in six-byte records, and the rest is
// what the parent writes to standard input. The session refuses or announces
// itself with exactly one line; the canonical handshake is always accepted;
// after the ready line each event gives the lines its kind allows, modifier
// keys go down and up in turn, and every line is one JSON object.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "keytap/keytap_session.h"
#include "platform/platform.h"
#include "tests/fake/fake_platform.h"
#include "wire/json_line_writer.h"

namespace {

using tavu::fuzz::JsonObject;
using tavu::fuzz::member;
using tavu::fuzz::require;
using tavu::platform::EventType;

constexpr std::string_view kSecret = "fuzz-secret-0123456789abcdefghijklmnop";
constexpr std::size_t kEventBytes = 6;

struct Event {
  EventType type;
  std::int64_t keycode;
  std::uint64_t flags;
};

constexpr std::array<EventType, 8> kTapTypes{
    EventType::kLeftMouseDown,
    EventType::kRightMouseDown,
    EventType::kOtherMouseDown,
    EventType::kKeyDown,
    EventType::kKeyUp,
    EventType::kFlagsChanged,
    EventType::kTapDisabledByTimeout,
    EventType::kTapDisabledByUserInput,
};
// The modifier keys, and Caps Lock, which is none.
constexpr std::array<std::int64_t, 11> kModifierCodes{59, 62, 56, 60, 58, 61, 55, 54, 63, 179, 57};

// Type: one of the tap's types, or any other value. Key code: a modifier key
// half the time, else an ordinary code, or one far outside any keyboard's.
// Flags: the modifier bits and more.
Event readEvent(const std::uint8_t* p) {
  Event e{};
  e.type = p[0] < 0xF0 ? kTapTypes[p[0] % kTapTypes.size()] : static_cast<EventType>(p[0] - 0xF0);
  const std::uint16_t code = static_cast<std::uint16_t>(p[1] | (p[2] << 8));
  if (code < 0x8000) {
    e.keycode = kModifierCodes[code % kModifierCodes.size()];
  } else if (code < 0xC000) {
    e.keycode = code - 0x8000;
  } else {
    e.keycode = (std::int64_t{code} - 0xC000 - 0x2000) * (std::int64_t{1} << 50);
  }
  e.flags = (std::uint64_t{p[3]} << 16) | (std::uint64_t{p[4]} << 8) | (std::uint64_t{p[5]} << 24);
  return e;
}

bool isMouseDown(EventType t) {
  return t == EventType::kLeftMouseDown || t == EventType::kRightMouseDown || t == EventType::kOtherMouseDown;
}
bool isTapDisabled(EventType t) {
  return t == EventType::kTapDisabledByTimeout || t == EventType::kTapDisabledByUserInput;
}

bool isModifierKey(std::int64_t vk) {
  return std::find(kModifierCodes.begin(), kModifierCodes.end() - 1, vk) != kModifierCodes.end() - 1;
}

// A key line names its key and carries the event's four modifier flags.
void checkKeyLine(const JsonObject& line, std::int64_t vk, std::uint64_t flags) {
  require(line.size() == 6, "a key line has six members");
  const std::string* ev = member<std::string>(line, "ev");
  require(ev != nullptr && (*ev == "keydown" || *ev == "keyup"), "a key line is a keydown or a keyup");
  const std::int64_t* code = member<std::int64_t>(line, "vk");
  require(code != nullptr && *code == vk, "a key line names its key");
  const std::pair<const char*, std::uint64_t> bits[] = {
      {"ctrl", tavu::platform::kFlagControl},
      {"shift", tavu::platform::kFlagShift},
      {"alt", tavu::platform::kFlagOption},
      {"meta", tavu::platform::kFlagCommand},
  };
  for (const auto& [name, bit] : bits) {
    const bool* value = member<bool>(line, name);
    require(value != nullptr && *value == ((flags & bit) != 0), "a key line carries the event's flags");
  }
}

class EventChecker {
 public:
  // The lines one event wrote.
  void check(const Event& e, const std::vector<JsonObject>& lines, int enablesBefore, int enablesAfter) {
    if (isMouseDown(e.type)) {
      require(lines.size() == 1 && lines[0].size() == 1, "a mouse press writes one line of one member");
      const std::string* ev = member<std::string>(lines[0], "ev");
      require(ev != nullptr && *ev == "mousedown", "a mouse press writes the mousedown line");
    } else if (isTapDisabled(e.type)) {
      require(lines.empty(), "a disabled tap writes nothing");
      require(enablesAfter == enablesBefore + 1, "a disabled tap is enabled again");
    } else if (e.type == EventType::kKeyDown || e.type == EventType::kKeyUp) {
      require(lines.size() == 1, "a key event writes one line");
      checkKeyLine(lines[0], e.keycode, e.flags);
      const bool down = *member<std::string>(lines[0], "ev") == "keydown";
      require(down == (e.type == EventType::kKeyDown), "a key event keeps its direction");
    } else if (e.type == EventType::kFlagsChanged) {
      require(lines.size() <= 10, "a modifier change writes at most one line per modifier key");
      for (const JsonObject& line : lines) {
        const std::int64_t vk = *member<std::int64_t>(line, "vk");
        require(isModifierKey(vk), "a modifier change writes only modifier keys");
        checkKeyLine(line, vk, e.flags);
        const bool down = *member<std::string>(line, "ev") == "keydown";
        require(down != held_[vk], "a modifier key goes down and up in turn");
        held_[vk] = down;
      }
    } else {
      require(lines.empty(), "another event type writes nothing");
    }
  }

 private:
  std::map<std::int64_t, bool> held_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t desktop = data[0];
  const std::size_t eventCount = std::min<std::size_t>(data[1] % 64, (size - 2) / kEventBytes);
  std::vector<Event> events;
  for (std::size_t i = 0; i < eventCount; ++i) events.push_back(readEvent(data + 2 + i * kEventBytes));
  const std::size_t skip = 2 + eventCount * kEventBytes;
  const std::string_view input(reinterpret_cast<const char*>(data) + skip, size - skip);

  tavu::fake::FakePlatform fake;
  fake.environment["TAVU_HELPER_SECRET"] = std::string(kSecret);
  fake.trusted = (desktop & 1) == 0;
  fake.failTapCreate = (desktop & 2) != 0;
  fake.mainLoopRunsBackgroundWork = true;

  std::vector<std::string> written;
  tavu::JsonLineWriter out([&written](std::string_view line) { written.emplace_back(line); });
  EventChecker checker;
  bool eventsDelivered = false;
  fake.mainLoopBody = [&] {
    require(written.size() == 1, "only the ready line comes before the events");
    for (const Event& e : events) {
      const std::size_t before = written.size();
      const int enables = fake.tapEnableCount;
      fake.deliver(e.type, e.keycode, e.flags);
      std::vector<JsonObject> lines;
      for (std::size_t i = before; i < written.size(); ++i)
        lines.push_back(tavu::fuzz::requireJsonLine(written[i]));
      checker.check(e, lines, enables, fake.tapEnableCount);
    }
    eventsDelivered = true;
  };

  static tavu::fuzz::InputFile stdinFile;
  stdinFile.fill(input);
  const std::int32_t status = tavu::runMacKeyTapLoop(fake, out, stdinFile.fd());

  require(!written.empty(), "the session always writes its first line");
  const JsonObject first = tavu::fuzz::requireJsonLine(written[0]);
  const std::string* ev = member<std::string>(first, "ev");
  require(ev != nullptr, "the first line has \"ev\"");
  const std::vector<std::string_view> lines = tavu::fuzz::splitInputLines(input);
  const std::string canonical = "{\"secret\":\"" + std::string(kSecret) + "\"}";
  if (!lines.empty() && lines[0] == canonical) require(status != 1, "the right secret is accepted");
  if (status == 0) {
    require(*ev == "ready" && first.size() == 2, "a running session announces itself first");
    const std::int64_t* pid = member<std::int64_t>(first, "pid");
    require(pid != nullptr && *pid == fake.pid, "the ready line carries the process identifier");
    require(eventsDelivered, "a running session reaches its main loop");
    require(fake.trusted && !fake.failTapCreate, "a session runs only when trusted and tapped");
  } else {
    require(written.size() == 1 && *ev == "error" && first.size() == 2, "a refusal is one error line");
    const std::string* code = member<std::string>(first, "error");
    const char* expected = status == 1    ? "unauthorized"
                           : fake.trusted ? "tap_create_failed"
                                          : "accessibility_denied";
    require(status <= 2 && code != nullptr && *code == expected, "the refusal names its cause and status");
  }
  return 0;
}
