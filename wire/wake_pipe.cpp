#include "wire/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavu {

WakePipe::WakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
}

WakePipe::~WakePipe() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

void WakePipe::raise() {
  if (write_ < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(write_, &byte, 1);
}

}  // namespace tavu
