#include "keytap/fn_status.h"

#include <charconv>
#include <optional>
#include <string>
#include <variant>

#include "wire/test_switches.h"

namespace tavu {
namespace {

// An optional sign, then ASCII digits only, within the signed 64-bit range.
// Leading zeros are fine; space, a decimal point or anything else is not.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
  bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
  std::string_view digits = text.substr(hasSign ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a leading '-' but not a '+'; it reports the range.
  std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, 10);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// The test override, else the stored preference when it is a number.
std::optional<std::int64_t> appleFnUsageType(platform::Platform& platform) {
  if (auto forced = platform.environmentValue("TAVU_TEST_APPLE_FN_USAGE")) {
    if (auto value = parseDecimalInteger(*forced)) return value;
  }
  platform::PreferenceValue stored = platform.copyAppPreference("AppleFnUsageType", "com.apple.HIToolbox");
  if (const auto* number = std::get_if<platform::PreferenceNumber>(&stored)) return number->integerValue;
  return std::nullopt;
}

}  // namespace

Response handleFnStatusRequest(platform::Platform& platform, std::string_view id,
                               std::int64_t protocolVersion) {
  Response response = baseResponse(protocolVersion, id, true);
  // Asked directly: the simulated-off switch of the trust probe does not apply.
  response.set("axTrusted", platform.isProcessTrusted());
  bool granted = testSwitchIsOn(platform, kSimulateInputMonitoringOffSwitch)
                     ? false
                     : platform.preflightListenEventAccess();
  response.set("inputMonitoringGranted", granted);
  if (auto usage = appleFnUsageType(platform)) response.set("appleFnUsageType", *usage);
  return response;
}

}  // namespace tavu
