// The key tap and the held-modifier check on the input devices, fed with
// recorded input_event streams through pipes (no input devices here).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/wayland/wayland_evdev_events.h"
#include "platform/wayland/wayland_evdev_tap.h"

namespace tavu::platform::wayland {
namespace {

using Kind = x11::RawInput::Kind;

TEST(WaylandEvdevEvents, RawInputForEachKindOfEvent) {
  struct Case {
    std::uint16_t type, code;
    std::int32_t value;
    std::optional<x11::RawInput> expected;
  };
  const Case cases[] = {
      {EV_KEY, KEY_A, 1, x11::RawInput{Kind::kKeyPress, 38}},
      {EV_KEY, KEY_A, 2, x11::RawInput{Kind::kKeyPress, 38}},  // auto-repeat
      {EV_KEY, KEY_A, 0, x11::RawInput{Kind::kKeyRelease, 38}},
      {EV_KEY, KEY_LEFTMETA, 1, x11::RawInput{Kind::kKeyPress, 133}},
      {EV_KEY, BTN_LEFT, 1, x11::RawInput{Kind::kButtonPress, 1}},
      {EV_KEY, BTN_MIDDLE, 1, x11::RawInput{Kind::kButtonPress, 2}},
      {EV_KEY, BTN_RIGHT, 1, x11::RawInput{Kind::kButtonPress, 3}},
      {EV_KEY, BTN_SIDE, 1, x11::RawInput{Kind::kButtonPress, 8}},
      {EV_KEY, BTN_EXTRA, 1, x11::RawInput{Kind::kButtonPress, 9}},
      {EV_KEY, BTN_LEFT, 0, std::nullopt},  // releases of buttons are not reported
      {EV_KEY, BTN_TOUCH, 1, std::nullopt},
      {EV_KEY, KEY_MAX, 1, std::nullopt},  // past what an X keycode holds
      {EV_REL, REL_X, 5, std::nullopt},
      {EV_REL, REL_WHEEL, 1, std::nullopt},
      {EV_MSC, MSC_SCAN, 30, std::nullopt},
      {EV_SYN, SYN_REPORT, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.code) + "=" + std::to_string(c.value));
    std::optional<x11::RawInput> got = rawInputForEvdev(c.type, c.code, c.value);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->kind, c.expected->kind);
      EXPECT_EQ(got->detail, c.expected->detail);
    }
  }
}

TEST(WaylandEvdevEvents, HeldModifiersFromKeyState) {
  struct Case {
    std::vector<unsigned> held;
    std::uint64_t flags;
    bool stray;
  };
  const Case cases[] = {
      {{}, 0, false},
      {{KEY_A, KEY_SPACE}, 0, false},
      {{KEY_RIGHTSHIFT}, kFlagShift, false},
      {{KEY_LEFTCTRL, KEY_LEFTALT}, kFlagControl | kFlagOption, false},
      {{KEY_RIGHTALT}, kFlagOption, false},
      {{KEY_LEFTMETA}, 0, true},
      {{KEY_RIGHTMETA, KEY_LEFTSHIFT}, kFlagShift, true},
  };
  for (const Case& c : cases) {
    std::uint8_t bits[KEY_MAX / 8 + 1] = {};
    for (unsigned key : c.held) bits[key / 8] |= static_cast<std::uint8_t>(1u << (key % 8));
    HeldModifiers held = heldModifiersForKeyBits(bits, sizeof bits);
    EXPECT_EQ(held.flags, c.flags);
    EXPECT_EQ(held.stray, c.stray);
  }
  // A short key state (an old kernel's) holds none of the keys past its end.
  std::uint8_t shortBits[2] = {0xFF, 0xFF};
  EXPECT_EQ(heldModifiersForKeyBits(shortBits, sizeof shortBits).flags, 0u);
}

// Records as a device would give them.
std::string stream(std::initializer_list<input_event> events) {
  std::string out;
  for (const input_event& event : events) out.append(reinterpret_cast<const char*>(&event), sizeof event);
  return out;
}
input_event ev(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event event{};
  event.type = type;
  event.code = code;
  event.value = value;
  return event;
}
input_event key(std::uint16_t code, std::int32_t value) { return ev(EV_KEY, code, value); }
input_event syn() { return ev(EV_SYN, SYN_REPORT, 0); }

// A tap on pipes; each feed is written (in the pieces given) and its pipe
// closed, then the main loop runs until `expected` events came.
class EvdevTapRun {
 public:
  std::vector<std::string> run(const std::vector<std::vector<std::string>>& feeds, std::size_t expected) {
    std::vector<int> readEnds;
    std::vector<int> writeEnds;
    for (std::size_t i = 0; i < feeds.size(); ++i) {
      int fds[2];
      EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
      readEnds.push_back(fds[0]);
      writeEnds.push_back(fds[1]);
    }
    expected_ = expected;
    const std::uint64_t mask = (1u << 1) | (1u << 3) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 25);
    auto tap = EvdevTap::start(readEnds, {mask, &EvdevTapRun::callback, this, &queues_});
    EXPECT_TRUE(tap);
    for (std::size_t i = 0; i < feeds.size(); ++i) {
      for (const std::string& piece : feeds[i]) {
        EXPECT_EQ(::write(writeEnds[i], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      }
      ::close(writeEnds[i]);
    }
    // Only a safety net, should an event never come.
    queues_.dispatchAfter(common::DispatchQueues::monotonicNanoseconds() + 5'000'000'000,
                          [this] { queues_.stopMainLoop(); });
    queues_.runMainLoop();
    tap.reset();
    return seen_;
  }

 private:
  static void callback(EventType type, const TapEvent& event, void* self) {
    auto* run = static_cast<EvdevTapRun*>(self);
    std::string line = std::to_string(static_cast<std::uint32_t>(type));
    if (type == EventType::kEventsDropped) {
      line = "dropped " + std::to_string(event.droppedCount);
    } else {
      line += " " + std::to_string(event.keycode) + " " + std::to_string(event.flags);
    }
    run->seen_.push_back(line);
    if (run->seen_.size() == run->expected_) run->queues_.stopMainLoop();
  }

  common::DispatchQueues queues_;
  std::size_t expected_ = 0;
  std::vector<std::string> seen_;
};

const std::string kShift = std::to_string(kFlagShift);

TEST(WaylandEvdevTap, ReportsKeysButtonsAndFlagsFromRecordedStreams) {
  const std::string keyboard =
      stream({key(KEY_LEFTSHIFT, 1), syn(), key(KEY_A, 1), syn(), key(KEY_A, 2), syn(), key(KEY_A, 0), syn(),
              key(KEY_LEFTSHIFT, 2), key(KEY_LEFTSHIFT, 0), syn()});
  // A record cut in two by the reads still counts once.
  const std::vector<std::string> keyboardPieces = {keyboard.substr(0, 37), keyboard.substr(37)};
  const std::string mouse = stream({ev(EV_REL, REL_X, 4), syn(), key(BTN_LEFT, 1), syn(), key(BTN_LEFT, 0),
                                    syn(), ev(EV_REL, REL_WHEEL, -1), syn(), key(BTN_RIGHT, 1), syn()});
  EvdevTapRun run;
  std::vector<std::string> seen = run.run({keyboardPieces, {mouse}}, 7);
  std::vector<std::string> keys;
  std::vector<std::string> buttons;
  // Key events are types 10 to 12, button presses 1 and 3.
  for (const std::string& line : seen) (line.find(' ') == 2 ? keys : buttons).push_back(line);
  EXPECT_EQ(keys, (std::vector<std::string>{"12 56 " + kShift, "10 0 " + kShift, "10 0 " + kShift,
                                            "11 0 " + kShift, "12 56 0"}));
  EXPECT_EQ(buttons, (std::vector<std::string>{"1 0 0", "3 0 0"}));
}

// Events the kernel dropped are reported, and the rest of that frame, whose
// keys are partial, is skipped.
TEST(WaylandEvdevTap, DroppedEventsAreReportedAndTheirFrameSkipped) {
  const std::string keyboard =
      stream({key(KEY_A, 1), syn(), ev(EV_SYN, SYN_DROPPED, 0), key(KEY_B, 1), syn(), key(KEY_C, 1), syn()});
  EvdevTapRun run;
  EXPECT_EQ(run.run({{keyboard}}, 3), (std::vector<std::string>{"10 0 0", "dropped 1", "10 8 0"}));
}

}  // namespace
}  // namespace tavu::platform::wayland
