#include "server/stdio_server.h"

namespace tavu {

std::int32_t runStdioServer(platform::Platform&) { return 1; }

}  // namespace tavu
