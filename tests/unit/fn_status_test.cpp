// The fn-status request on the fake platform.
#include "keytap/fn_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"

namespace tavu {
namespace {

std::optional<std::int64_t> integerMember(const Response& response, std::string_view key) {
  const ResponseValue* value = response.find(key);
  if (value == nullptr) return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(value);
  EXPECT_NE(number, nullptr) << key;
  return number != nullptr ? std::optional(*number) : std::nullopt;
}

bool booleanMember(const Response& response, std::string_view key) {
  const ResponseValue* value = response.find(key);
  EXPECT_TRUE(value != nullptr && std::holds_alternative<bool>(*value)) << key;
  return value != nullptr && std::get<bool>(*value);
}

TEST(FnStatus, ReportsEveryMemberInCallOrder) {
  fake::FakePlatform fake;
  fake.logEnvironmentReads = true;
  fake.preference = platform::PreferenceNumber{1};
  Response response = handleFnStatusRequest(fake, "req-7", 1);
  EXPECT_EQ(response.size(), 6u);
  EXPECT_EQ(integerMember(response, "v"), 1);
  EXPECT_EQ(std::get<std::string>(*response.find("id")), "req-7");
  EXPECT_TRUE(booleanMember(response, "ok"));
  EXPECT_TRUE(booleanMember(response, "axTrusted"));
  EXPECT_TRUE(booleanMember(response, "inputMonitoringGranted"));
  EXPECT_EQ(integerMember(response, "appleFnUsageType"), 1);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "isProcessTrusted", "environmentValue TAVU_TEST_SIMULATE_INPUT_MON_OFF",
                            "preflightListenEventAccess", "environmentValue TAVU_TEST_APPLE_FN_USAGE",
                            "copyAppPreference AppleFnUsageType com.apple.HIToolbox"}));
}

TEST(FnStatus, FnUsageOverrideTakesOnlyWholeDecimalIntegers) {
  constexpr std::int64_t kStored = 5;
  struct Case {
    std::optional<std::string> value;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"2", 2},
      {"-1", -1},
      {"+3", 3},
      {"007", 7},
      {"-0", 0},
      {"0000000000000000000000000042", 42},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {std::nullopt, kStored},
      {"", kStored},
      {"+", kStored},
      {"-", kStored},
      {"2.0", kStored},
      {" 2", kStored},
      {"2 ", kStored},
      {"abc", kStored},
      {"2a", kStored},
      {"+-3", kStored},
      {"-+3", kStored},
      {"--3", kStored},
      {"0x10", kStored},
      {"1e3", kStored},
      {"\xD9\xA3", kStored},  // ARABIC-INDIC DIGIT THREE: not an ASCII digit
      {"12345678901234567890", kStored},
      {"9223372036854775808", kStored},
      {"-9223372036854775809", kStored},
  };
  for (const Case& c : cases) {
    fake::FakePlatform fake;
    fake.preference = platform::PreferenceNumber{kStored};
    if (c.value) fake.environment["TAVU_TEST_APPLE_FN_USAGE"] = *c.value;
    Response response = handleFnStatusRequest(fake, "f", 1);
    std::string label = c.value ? "\"" + *c.value + "\"" : "(unset)";
    EXPECT_EQ(integerMember(response, "appleFnUsageType"), c.expected) << label;
    bool preferenceRead =
        std::find(fake.calls.begin(), fake.calls.end(),
                  "copyAppPreference AppleFnUsageType com.apple.HIToolbox") != fake.calls.end();
    EXPECT_EQ(preferenceRead, c.expected == kStored) << label;
  }
}

TEST(FnStatus, OnlyANumericPreferenceIsReported) {
  struct Case {
    const char* name;
    platform::PreferenceValue stored;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"absent", std::monostate{}, std::nullopt},
      {"string", std::string("2"), std::nullopt},
      {"other", platform::PreferenceOther{}, std::nullopt},
      {"number", platform::PreferenceNumber{-3}, -3},
  };
  for (const Case& c : cases) {
    fake::FakePlatform fake;
    fake.preference = c.stored;
    Response response = handleFnStatusRequest(fake, "f", 1);
    EXPECT_EQ(integerMember(response, "appleFnUsageType"), c.expected) << c.name;
    EXPECT_EQ(response.size(), c.expected ? 6u : 5u) << c.name;
  }
}

TEST(FnStatus, InputMonitoringSwitchIsOnOnlyForExactlyOne) {
  struct Case {
    std::optional<std::string> value;
    bool granted;
  };
  const Case cases[] = {
      {"1", false}, {std::nullopt, true}, {"", true}, {"true", true}, {"01", true}, {"1 ", true}, {"0", true},
  };
  for (const Case& c : cases) {
    fake::FakePlatform fake;
    fake.listenAccess = true;
    if (c.value) fake.environment["TAVU_TEST_SIMULATE_INPUT_MON_OFF"] = *c.value;
    Response response = handleFnStatusRequest(fake, "f", 1);
    std::string label = c.value ? "\"" + *c.value + "\"" : "(unset)";
    EXPECT_EQ(booleanMember(response, "inputMonitoringGranted"), c.granted) << label;
    bool asked =
        std::find(fake.calls.begin(), fake.calls.end(), "preflightListenEventAccess") != fake.calls.end();
    EXPECT_EQ(asked, c.granted) << label;
  }
  fake::FakePlatform denied;
  denied.listenAccess = false;
  EXPECT_FALSE(booleanMember(handleFnStatusRequest(denied, "f", 1), "inputMonitoringGranted"));
}

TEST(FnStatus, TrustIsAskedDirectlyWhateverTheSimulatedOffSwitch) {
  for (bool trusted : {true, false}) {
    fake::FakePlatform fake;
    fake.trusted = trusted;
    fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
    EXPECT_EQ(booleanMember(handleFnStatusRequest(fake, "f", 1), "axTrusted"), trusted);
  }
}

}  // namespace
}  // namespace tavu
