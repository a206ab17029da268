#include "server/frontmost.h"

namespace tavu {

// Placeholder until the probes land.
Response handleFrontmostRequest(platform::Platform&, std::string_view id) { return baseResponse(1, id, true); }

}  // namespace tavu
