#include "server/stdio_server.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "server/dispatcher.h"
#include "unicode/utf8.h"
#include "wire/background_task.h"
#include "wire/helper_secret.h"
#include "wire/helper_state.h"
#include "wire/line_reader.h"
#include "wire/termination_signals.h"
#include "wire/wake_pipe.h"

namespace tavu {
namespace {

constexpr std::size_t kKeptLineCapacity = std::size_t{1024} * 1024;

// Reads standard input and hands each line to the main thread, one at a time,
// until input ends, a shutdown was served, a termination signal came, the
// server was told to stop, or our standard output is gone.
void readRequests(platform::Platform& platform, JsonLineWriter& out, LineReader& reader,
                  const std::string& secret, HelperState& state) {
  // Reused from line to line; a huge line's memory goes with its request.
  std::string line;
  for (;;) {
    if (!reader.readLine(line)) break;
    // Well-formed lines, nearly all of them, are used as read, not copied.
    if (!unicode::isValidUtf8(line)) line = unicode::sanitizeUtf8(line);
    bool goOn = true;
    // Not run when the main loop has stopped (the session was lost): the
    // line is then never handled, so it is never half answered.
    platform.dispatchSyncMain([&] { goOn = handleStdioLine(platform, out, std::move(line), secret, state); });
    // Nor is a huge line's memory kept while the session waits for the next.
    if (line.capacity() > kKeptLineCapacity) line = std::string();
    // A parent that closed our output can read no answer: like end of input.
    if (!goOn || out.closed()) break;
  }
  platform.stopMainLoop();
}

}  // namespace

std::int32_t runStdioServer(platform::Platform& platform, JsonLineWriter& out) {
  auto secret = usableHelperSecret(platform);
  if (!secret) {
    std::fputs("TavuSystemHelper requires TAVU_HELPER_SECRET (>= 32 bytes) in environment.\n", stderr);
    return 1;
  }
  HelperState state;
  WakePipe stopReading;
  LineReader reader(STDIN_FILENO, {stopReading.fd(), terminationSignalFd()});
  BackgroundTask readerTask;
  platform.dispatchBackground(readerTask.wrap([&] { readRequests(platform, out, reader, *secret, state); }));
  platform.runMainLoop();
  // The loop also ends without the reader (the desktop session was lost),
  // which may then be waiting for input: it lets go of everything here first.
  stopReading.raise();
  readerTask.finishOrCancel();
  if (platform.sessionLost()) return platform::kSessionLostExitStatus;
  // A paste's clipboard restore still pending must not be lost with the
  // process: let it run at its own deadline (at most a few seconds away).
  platform.waitForScheduledWork();
  return platform.sessionLost() ? platform::kSessionLostExitStatus : 0;
}

}  // namespace tavu
