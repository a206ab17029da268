#include "server/stdio_server.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "server/dispatcher.h"
#include "server/request_window.h"
#include "unicode/utf8.h"
#include "wire/background_task.h"
#include "wire/helper_secret.h"
#include "wire/helper_state.h"
#include "wire/line_reader.h"
#include "wire/termination_signals.h"
#include "wire/wake_pipe.h"

namespace tavu {
namespace {

// Reads standard input and hands each line to the main thread, in order,
// until input ends, a termination signal came, or the server was told to
// stop. It does not wait for each answer: the main thread answers the lines
// one at a time, in the order read, and ends the session after a shutdown or
// once our standard output is gone, dropping what the reader read after it.
void readRequests(platform::Platform& platform, JsonLineWriter& out, LineReader& reader,
                  const std::string& secret, HelperState& state, RequestWindow& window) {
  std::string line;
  while (reader.readLine(line)) {
    // Well-formed lines, nearly all of them, are used as read, not copied.
    if (!unicode::isValidUtf8(line)) line = unicode::sanitizeUtf8(line);
    auto place = window.enter(line.size());
    if (!place) break;
    // Not run when the main loop has stopped (a shutdown, the session lost):
    // the line is then never handled, so it is never half answered.
    platform.dispatchAsyncMain([&platform, &out, &secret, &state, place, line = std::move(line)]() mutable {
      // A parent that closed our output can read no answer: like end of input.
      if (out.closed() || !handleStdioLine(platform, out, std::move(line), secret, state) || out.closed()) {
        platform.stopMainLoop();
      }
    });
    line = std::string();
  }
  // At the end of input, what was read before it is still answered; a stop
  // (a termination signal) ends the session at once.
  if (!reader.stopped()) window.waitUntilEmpty();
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
  RequestWindow window;
  BackgroundTask readerTask;
  platform.dispatchBackground(
      readerTask.wrap([&] { readRequests(platform, out, reader, *secret, state, window); }));
  platform.runMainLoop();
  // The loop also ends without the reader (the desktop session was lost),
  // which may then be waiting for input or for room to hand a line over: it
  // lets go of everything here first.
  window.close();
  stopReading.raise();
  readerTask.finishOrCancel();
  if (platform.sessionLost()) return platform::kSessionLostExitStatus;
  // A paste's clipboard restore still pending must not be lost with the
  // process: let it run at its own deadline (at most a few seconds away).
  platform.waitForScheduledWork();
  return platform.sessionLost() ? platform::kSessionLostExitStatus : 0;
}

}  // namespace tavu
