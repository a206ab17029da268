#include "entry/helper_main.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "keytap/keytap_session.h"
#include "paste/self_test.h"
#include "platform/platform.h"
#include "server/stdio_server.h"
#include "wire/helper_version.h"
#include "wire/json_line_writer.h"
#include "wire/termination_signals.h"

namespace tavu {
namespace {

using ModeEntry = std::int32_t (*)(platform::Platform&, JsonLineWriter&);

// The flags in the order they are tested; the first present one decides.
struct Mode {
  std::string_view flag;
  ModeEntry run;     // null: --version
  bool longRunning;  // ends on a termination signal like on the end of input
};
constexpr Mode kModes[] = {
    {"--version", nullptr, false},
    {"--self-test", [](platform::Platform& platform, JsonLineWriter&) { return runSelfTest(platform); },
     false},
    {"--keytap",
     [](platform::Platform& platform, JsonLineWriter& out) {
       return runMacKeyTapLoop(platform, out, STDIN_FILENO);
     },
     true},
    {"--stdio", &runStdioServer, true},
};

std::int32_t printVersion() {
  std::string line = "TavuSystemHelper ";
  line += kHelperVersion;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

std::int32_t TavuSystemHelperMain::main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const Mode& mode : kModes) {
    if (std::find(args.begin(), args.end(), mode.flag) == args.end()) continue;
    if (mode.run == nullptr) return printVersion();
    // A parent that closes its end of our stdout must not kill us mid-request:
    // the failed write is seen and handled like the end of input.
    ::signal(SIGPIPE, SIG_IGN);
    // Before any thread starts, so whichever thread a signal lands on finds
    // the handler.
    if (mode.longRunning) installTerminationSignalHandlers();
    auto platform = platform::selectPlatform();
    if (!platform) return kPlatformUnavailableExitStatus;
    JsonLineWriter out;
    std::int32_t status = mode.run(*platform, out);
    // Nothing is left to hand over once the session is gone, and the status
    // says so however the mode ended.
    if (platform->sessionLost()) return platform::kSessionLostExitStatus;
    platform->prepareToExit();
    return platform->sessionLost() ? platform::kSessionLostExitStatus : status;
  }
  std::string usage(kUsageLine);
  usage += '\n';
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return 2;
}

}  // namespace tavu
