#include "wire/test_switches.h"

namespace tavu {

bool testSwitchIsOn(platform::Platform& platform, std::string_view name) {
  auto value = platform.environmentValue(name);
  return value && *value == "1";
}

}  // namespace tavu
