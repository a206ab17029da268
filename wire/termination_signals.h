// SIGTERM, SIGINT and SIGHUP, turned into an ordinary end of the session.
//
// Sessions and parents stop children with these signals. Dying at once would
// take the user's clipboard along (a restore still pending, or the restored
// clipboard the helper serves), so the long-running modes end on them as on
// the end of input: the handler only writes the signal's number into a pipe,
// and the thread reading standard input watches that pipe too.
#pragma once

namespace tavu {

/// Installs the handlers (once; later calls do nothing). Without the pipe
/// the signals keep their default action.
void installTerminationSignalHandlers();

/// The pipe's read end, readable once a signal came; -1 before installing.
/// Never drained, so every reader sees it.
int terminationSignalFd();

/// The first of the signals received, 0 while none came.
int receivedTerminationSignal();

}  // namespace tavu
