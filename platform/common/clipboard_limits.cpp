#include "platform/common/clipboard_limits.h"

#include <charconv>
#include <string>

#include "platform/common/process_environment.h"

namespace tavu::platform::common {

std::size_t maxSnapshotBytes() {
  if (auto value = environmentValue("TAVU_CLIPBOARD_MAX_BYTES")) {
    std::size_t parsed = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), parsed);
    if (error == std::errc() && end == value->data() + value->size() && parsed > 0) return parsed;
  }
  return kDefaultMaxSnapshotBytes;
}

}  // namespace tavu::platform::common
