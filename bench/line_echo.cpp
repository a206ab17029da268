// The baseline for the request round trip: reads lines on stdin and writes
// each back at once, the least any line server can do over the same pipes.
#include <unistd.h>

#include <cstring>
#include <string>

int main() {
  std::string pending;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) return 0;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t end = pending.rfind('\n');
    if (end == std::string::npos) continue;
    std::size_t done = 0;
    while (done <= end) {
      ssize_t w = ::write(1, pending.data() + done, end + 1 - done);
      if (w <= 0) return 0;
      done += static_cast<std::size_t>(w);
    }
    pending.erase(0, end + 1);
  }
}
