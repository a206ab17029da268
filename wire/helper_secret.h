// The secret the parent shares with both long-running modes through the
// environment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tavu {

inline constexpr std::string_view kHelperSecretVariable = "TAVU_HELPER_SECRET";
/// Shorter secrets are refused: they could be guessed.
inline constexpr std::size_t kMinimumSecretBytes = 32;

/// The secret when it is set and at least kMinimumSecretBytes long (counted in
/// bytes); nothing otherwise, and the mode refuses to start.
std::optional<std::string> usableHelperSecret(platform::Platform& platform);

}  // namespace tavu
