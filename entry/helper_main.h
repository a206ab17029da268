// Process entry: picks exactly one run mode from the command line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavu {

inline constexpr std::string_view kUsageLine =
    "Usage: TavuSystemHelper [--version | --self-test | --stdio | --keytap]";

/// The exit status when the backend that TAVU_PLATFORM names cannot start.
inline constexpr std::int32_t kPlatformUnavailableExitStatus = 4;

struct TavuSystemHelperMain {
  /// Runs the mode the arguments select and gives its exit status. The
  /// platform is made only for the modes that need one.
  static std::int32_t main(int argc, char** argv);
};

}  // namespace tavu
