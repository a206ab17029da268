// The tap's translation of the server's raw key and button stream; no display
// needed (it lives here because it is built only with the X11 backend).
#include "platform/x11/x11_tap_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavu::platform::x11 {
namespace {

using Kind = RawInput::Kind;

RawInput press(unsigned keycode) { return {Kind::kKeyPress, keycode}; }
RawInput release(unsigned keycode) { return {Kind::kKeyRelease, keycode}; }
RawInput button(unsigned number) { return {Kind::kButtonPress, number}; }

struct Out {
  EventType type;
  std::int64_t keycode;
  std::uint64_t flags;
  bool operator==(const Out&) const = default;
};
void PrintTo(const Out& out, std::ostream* os) {
  *os << "{" << static_cast<std::uint32_t>(out.type) << ", " << out.keycode << ", 0x" << std::hex << out.flags
      << std::dec << "}";
}

constexpr EventType kFlags = EventType::kFlagsChanged;
constexpr EventType kDown = EventType::kKeyDown;
constexpr EventType kUp = EventType::kKeyUp;

struct Case {
  std::string name;
  std::vector<RawInput> input;
  std::vector<Out> expected;
};

// X keycodes: 50/62 Shift L/R, 37 Control L, 133 Super L, 66 Caps Lock,
// 38 A, 107 Print (not in the key table).
const Case kCases[] = {
    {"shift press and release", {press(50), release(50)}, {{kFlags, 56, kFlagShift}, {kFlags, 56, 0}}},
    {"both shifts, right released first",
     {press(50), press(62), release(62), release(50)},
     {{kFlags, 56, kFlagShift}, {kFlags, 60, kFlagShift}, {kFlags, 60, kFlagShift}, {kFlags, 56, 0}}},
    {"a held modifier's auto-repeat changes nothing",
     {press(37), press(37), press(37), release(37)},
     {{kFlags, 59, kFlagControl}, {kFlags, 59, 0}}},
    {"letters carry the held modifiers",
     {press(133), press(50), press(38), release(38), release(133), release(50)},
     {{kFlags, 55, kFlagCommand},
      {kFlags, 56, kFlagCommand | kFlagShift},
      {kDown, 0, kFlagCommand | kFlagShift},
      {kUp, 0, kFlagCommand | kFlagShift},
      {kFlags, 55, kFlagShift},
      {kFlags, 56, 0}}},
    {"a letter's auto-repeat is one key down per repeat",
     {press(38), press(38), press(38), release(38)},
     {{kDown, 0, 0}, {kDown, 0, 0}, {kDown, 0, 0}, {kUp, 0, 0}}},
    {"caps lock reports its presses only",
     {press(66), release(66), press(66), release(66)},
     {{kFlags, 57, 0}, {kFlags, 57, 0}}},
    {"a release never seen pressed still reports the flags", {release(50)}, {{kFlags, 56, 0}}},
    {"keys outside the table make nothing", {press(107), release(107), press(0), press(255)}, {}},
    {"buttons 1, 2, 3 and extra buttons press; the wheel does not",
     {button(1), button(2), button(3), button(4), button(5), button(6), button(7), button(8)},
     {{EventType::kLeftMouseDown, 0, 0},
      {EventType::kOtherMouseDown, 0, 0},
      {EventType::kRightMouseDown, 0, 0},
      {EventType::kOtherMouseDown, 0, 0}}},
};

TEST(TapTranslatorTest, TranslatesRawStreams) {
  for (const Case& c : kCases) {
    TapTranslator translator;
    std::vector<Out> actual;
    for (const RawInput& input : c.input) {
      if (auto event = translator.translate(input)) {
        actual.push_back({event->type, event->event.keycode, event->event.flags});
      }
    }
    EXPECT_EQ(actual, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tavu::platform::x11
