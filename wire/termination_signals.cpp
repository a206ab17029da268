#include "wire/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace tavu {
namespace {

// Set once before the handlers go in and never changed: the handler reads
// them without a lock.
int pipeReadFd = -1;
int pipeWriteFd = -1;
volatile sig_atomic_t firstSignal = 0;

void onTerminationSignal(int signal) {
  // Only async-signal-safe work: write() and errno kept for the thread we
  // interrupted. A full pipe already says a signal came.
  int savedErrno = errno;
  if (firstSignal == 0) firstSignal = signal;
  unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t written = ::write(pipeWriteFd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

void installTerminationSignalHandlers() {
  if (pipeReadFd >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  pipeReadFd = fds[0];
  pipeWriteFd = fds[1];
  struct sigaction action {};
  action.sa_handler = &onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int terminationSignalFd() { return pipeReadFd; }

int receivedTerminationSignal() { return firstSignal; }

}  // namespace tavu
