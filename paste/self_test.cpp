#include "paste/self_test.h"

namespace tavu {

// Placeholder until the pasteboard layer lands.
std::int32_t runSelfTest(platform::Platform&) { return 1; }

}  // namespace tavu
