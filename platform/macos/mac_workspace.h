// NSWorkspace and NSRunningApplication behind the seam.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace tavu::platform::macos {

/// NSWorkspace frontmostApplication, as a value.
std::optional<RunningApplication> frontmostApplication();
/// NSRunningApplication runningApplicationWithProcessIdentifier:, as a value.
std::optional<RunningApplication> runningApplication(std::int32_t pid);
/// activateWithOptions: 0 on the application with that pid, if it runs.
void activateApplication(std::int32_t pid);

}  // namespace tavu::platform::macos
