#include "platform/common/process_environment.h"

#include <cstdlib>

extern char** environ;

namespace tavu::platform::common {

std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool environmentIsEmpty() { return environ == nullptr || environ[0] == nullptr; }

}  // namespace tavu::platform::common
