#include "wire/helper_secret.h"

namespace tavu {

std::optional<std::string> usableHelperSecret(platform::Platform& platform) {
  auto secret = platform.environmentValue(kHelperSecretVariable);
  if (!secret || secret->size() < kMinimumSecretBytes) return std::nullopt;
  return secret;
}

}  // namespace tavu
