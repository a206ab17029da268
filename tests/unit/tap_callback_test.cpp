// The tap callback on the fake platform: events in, key-tap lines out.
#include "keytap/tap_callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keytap/keytap_session.h"
#include "tests/fake/fake_platform.h"
#include "tests/process/json_test_util.h"
#include "wire/json_line_writer.h"

namespace tavu {
namespace {

using platform::EventType;
using test::JsonObject;

constexpr std::uint64_t kC = platform::kFlagControl;
constexpr std::uint64_t kS = platform::kFlagShift;
constexpr std::uint64_t kA = platform::kFlagOption;
constexpr std::uint64_t kM = platform::kFlagCommand;
constexpr std::uint64_t kFn = platform::kFlagSecondaryFn;
constexpr std::uint64_t kCapsLockFlag = 0x10000;

// A line as "keydown 56 shift" (the true booleans follow in a fixed order) or
// "mousedown"; a line with other or missing members shows as "malformed".
std::string describe(const std::string& line) {
  JsonObject o;
  if (line.empty() || line.back() != '\n' || !test::parseFlatObject(line.substr(0, line.size() - 1), o)) {
    return "unparsable " + line;
  }
  auto ev = std::get_if<std::string>(&o["ev"]);
  if (ev != nullptr && *ev == "mousedown" && o.size() == 1) return "mousedown";
  static const char* const kBooleans[] = {"ctrl", "shift", "alt", "meta"};
  auto vk = std::get_if<std::int64_t>(&o["vk"]);
  if (ev == nullptr || vk == nullptr || o.size() != 6) return "malformed " + line;
  std::string text = *ev + " " + std::to_string(*vk);
  for (const char* name : kBooleans) {
    auto flag = o.find(name);
    if (flag == o.end() || !std::holds_alternative<bool>(flag->second)) return "malformed " + line;
    if (std::get<bool>(flag->second)) text += std::string(" ") + name;
  }
  return text;
}

struct Event {
  EventType type;
  std::int64_t vk = 0;
  std::uint64_t flags = 0;
};
Event flags(std::int64_t vk, std::uint64_t f) { return {EventType::kFlagsChanged, vk, f}; }
Event down(std::int64_t vk, std::uint64_t f = 0) { return {EventType::kKeyDown, vk, f}; }
Event up(std::int64_t vk, std::uint64_t f = 0) { return {EventType::kKeyUp, vk, f}; }

class TapCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override { state.eventTap = fake.createEventTap(kKeyTapEventMask, &tapCallback, &state); }

  std::vector<std::string> run(const std::vector<Event>& events) {
    lines.clear();
    for (const Event& e : events) fake.deliver(e.type, e.vk, e.flags);
    return lines;
  }

  fake::FakePlatform fake;
  std::vector<std::string> lines;
  JsonLineWriter out{[this](std::string_view line) { lines.push_back(describe(std::string(line))); }};
  KeyTapState state{fake, out};
};

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> lines;
};

TEST_F(TapCallbackTest, EventsBecomeLinesInOrder) {
  const Case cases[] = {
      {"left shift pressed and released", {flags(56, kS), flags(56, 0)}, {"keydown 56 shift", "keyup 56"}},
      {"both shifts, right released first",
       {flags(56, kS), flags(60, kS), flags(60, kS), flags(56, 0)},
       {"keydown 56 shift", "keydown 60 shift", "keyup 60 shift", "keyup 56"}},
      {"both shifts, left released first",
       {flags(56, kS), flags(60, kS), flags(56, kS), flags(60, 0)},
       {"keydown 56 shift", "keydown 60 shift", "keyup 56 shift", "keyup 60"}},
      {"missed release swept by another modifier's event",
       {flags(56, kS), flags(59, kC)},
       {"keydown 56 shift", "keydown 59 ctrl", "keyup 56 ctrl"}},
      {"caps lock writes nothing of its own", {flags(57, kCapsLockFlag), flags(57, 0)}, {}},
      {"caps lock sweeps a held key whose flag is clear",
       {flags(56, kS), flags(57, kCapsLockFlag)},
       {"keydown 56 shift", "keyup 56"}},
      {"caps lock keeps a held key whose flag is set",
       {flags(56, kS), flags(57, kS | kCapsLockFlag)},
       {"keydown 56 shift"}},
      {"fn 63 and 179 are tracked apart; the own key comes before the sweep",
       {flags(63, kFn), flags(179, kFn), flags(63, 0)},
       {"keydown 63", "keydown 179", "keyup 63", "keyup 179"}},
      {"table key up with its flag clear", {flags(58, 0), flags(54, kS)}, {}},
      {"a second event for a held key releases it, flag or not",
       {flags(55, kM), flags(55, kM), flags(55, kM)},
       {"keydown 55 meta", "keyup 55 meta", "keydown 55 meta"}},
      {"auto-repeat writes every key-down",
       {down(0), down(0), down(0), up(0)},
       {"keydown 0", "keydown 0", "keydown 0", "keyup 0"}},
      {"ordinary keys carry the event's modifiers",
       {flags(55, kM), down(0, kM), up(0, kM), down(1, kC | kS | kA | kM | kFn)},
       {"keydown 55 meta", "keydown 0 meta", "keyup 0 meta", "keydown 1 ctrl shift alt meta"}},
      {"key events never change the held set",
       {down(56, kS), flags(56, 0), flags(55, kM), up(55, 0), flags(58, kA)},
       {"keydown 56 shift", "keydown 55 meta", "keyup 55", "keydown 58 alt", "keyup 55 alt"}},
      {"mouse buttons write the bare mouse line",
       {{EventType::kLeftMouseDown, 5, kS}, {EventType::kRightMouseDown}, {EventType::kOtherMouseDown}},
       {"mousedown", "mousedown", "mousedown"}},
      {"types outside the mask write nothing",
       {{static_cast<EventType>(2), 0, 0},
        {static_cast<EventType>(5), 0, 0},
        {static_cast<EventType>(22), 0, 0}},
       {}},
      {"sweep releases in table order, each group in key order",
       {flags(62, kC), flags(59, kC), flags(60, kC | kS), flags(56, kC | kS), flags(61, kC | kS | kA),
        flags(58, kC | kS | kA), flags(54, kC | kS | kA | kM), flags(55, kC | kS | kA | kM),
        flags(179, kC | kS | kA | kM | kFn), flags(63, kC | kS | kA | kM | kFn), flags(57, 0)},
       {"keydown 62 ctrl",
        "keydown 59 ctrl",
        "keydown 60 ctrl shift",
        "keydown 56 ctrl shift",
        "keydown 61 ctrl shift alt",
        "keydown 58 ctrl shift alt",
        "keydown 54 ctrl shift alt meta",
        "keydown 55 ctrl shift alt meta",
        "keydown 179 ctrl shift alt meta",
        "keydown 63 ctrl shift alt meta",
        "keyup 59",
        "keyup 62",
        "keyup 56",
        "keyup 60",
        "keyup 58",
        "keyup 61",
        "keyup 55",
        "keyup 54",
        "keyup 63",
        "keyup 179"}},
      {"sweep leaves groups whose flag is still set",
       {flags(59, kC), flags(56, kC | kS), flags(55, kC | kS | kM), flags(57, kS)},
       {"keydown 59 ctrl", "keydown 56 ctrl shift", "keydown 55 ctrl shift meta", "keyup 59 shift",
        "keyup 55 shift"}},
  };
  for (const Case& c : cases) {
    state.pressedModifiers = ModifierKeySet{};
    EXPECT_EQ(run(c.events), c.lines) << c.name;
  }
}

TEST_F(TapCallbackTest, DisabledTapIsReEnabledWithoutALine) {
  EXPECT_EQ(run({flags(56, kS), {EventType::kTapDisabledByTimeout}, {EventType::kTapDisabledByUserInput}}),
            std::vector<std::string>{"keydown 56 shift"});
  EXPECT_EQ(fake.calls,
            (std::vector<std::string>{"createEventTap", "enableEventTap true", "enableEventTap true"}));
  // The held set is untouched: the release still finds 56 down.
  EXPECT_EQ(run({flags(56, 0)}), std::vector<std::string>{"keyup 56"});
}

TEST_F(TapCallbackTest, DisabledNotificationBeforeTheTapIsStoredDoesNothing) {
  state.eventTap.reset();
  EXPECT_TRUE(run({{EventType::kTapDisabledByTimeout}}).empty());
  EXPECT_EQ(fake.tapEnableCount, 0);
}

TEST_F(TapCallbackTest, NullUserInfoPassesEveryEventThrough) {
  fake.tapUserInfo = nullptr;
  EXPECT_TRUE(
      run({flags(56, kS), down(0, kS), {EventType::kLeftMouseDown}, {EventType::kTapDisabledByTimeout}})
          .empty());
  EXPECT_EQ(fake.tapEnableCount, 0);
}

TEST(ModifierKeySet, HoldsOnlyTableCodes) {
  ModifierKeySet set;
  for (std::int64_t vk : {57, 0, 53, 64, 178, -1}) set.insert(vk);
  EXPECT_TRUE(set.empty());
  for (const auto& group : modifierVkGroups) {
    for (std::int64_t vk : group.vks) set.insert(vk);
  }
  EXPECT_EQ(set.size(), 10);
  set.erase(179);
  EXPECT_FALSE(set.contains(179));
  EXPECT_TRUE(set.contains(63));
  EXPECT_EQ(set.size(), 9);
}

}  // namespace
}  // namespace tavu
