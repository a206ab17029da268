#include "wire/constant_time_match.h"

#include <cstdint>

namespace tavu {

bool constantTimeMatch(std::string_view presented, std::string_view expected) {
  if (presented.size() != expected.size()) return false;
  if (presented.empty()) return true;
  const volatile unsigned char* a = reinterpret_cast<const unsigned char*>(presented.data());
  const volatile unsigned char* b = reinterpret_cast<const unsigned char*>(expected.data());
  // volatile keeps the compiler from turning the loop into an early-exit
  // comparison.
  std::uint8_t accumulator = 0;
  for (std::size_t i = 0; i < presented.size(); ++i) {
    accumulator = static_cast<std::uint8_t>(accumulator | (a[i] ^ b[i]));
  }
  return accumulator == 0;
}

}  // namespace tavu
