// The test switches: environment variables that make the helper act as if a
// condition held, read afresh each time they matter.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace tavu {

inline constexpr std::string_view kSimulateAxOffSwitch = "TAVU_TEST_SIMULATE_AX_OFF";
inline constexpr std::string_view kSimulateSecureInputSwitch = "TAVU_TEST_SIMULATE_SECURE_INPUT";
inline constexpr std::string_view kSimulateKeyEventFailSwitch = "TAVU_TEST_SIMULATE_CGEVENT_FAIL";
inline constexpr std::string_view kSimulateInputMonitoringOffSwitch = "TAVU_TEST_SIMULATE_INPUT_MON_OFF";

/// A simulating switch is on only when its value is exactly "1".
bool testSwitchIsOn(platform::Platform& platform, std::string_view name);

}  // namespace tavu
