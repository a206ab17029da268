// How much of another owner's clipboard a snapshot keeps at most, shared by
// the desktop backends.
#pragma once

#include <cstddef>

namespace tavu::platform::common {

/// More than any real image, unless TAVU_CLIPBOARD_MAX_BYTES says otherwise.
inline constexpr std::size_t kDefaultMaxSnapshotBytes = std::size_t{256} << 20;

/// TAVU_CLIPBOARD_MAX_BYTES when it is a positive number, else the default.
std::size_t maxSnapshotBytes();

}  // namespace tavu::platform::common
