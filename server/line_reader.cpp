#include "server/line_reader.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace tavu {

bool LineReader::fill() {
  if (ended_) return false;
  // Drop consumed bytes before growing, so a long session does not keep them.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data() + old, kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      buffer_.resize(old);
      ended_ = true;
      return false;
    }
    buffer_.resize(old + static_cast<std::size_t>(n));
    return true;
  }
}

bool LineReader::readLine(std::string& line) {
  for (;;) {
    const char* begin = buffer_.data() + start_;
    std::size_t available = buffer_.size() - start_;
    const void* lf = std::memchr(begin + scanned_, '\n', available - scanned_);
    if (lf != nullptr) {
      std::size_t length = static_cast<const char*>(lf) - begin;
      std::size_t consumed = length + 1;
      if (length > 0 && begin[length - 1] == '\r') --length;
      line.assign(begin, length);
      start_ += consumed;
      scanned_ = 0;
      return true;
    }
    scanned_ = available;
    if (!fill()) {
      if (buffer_.size() == start_) return false;
      line.assign(buffer_.data() + start_, buffer_.size() - start_);
      start_ = buffer_.size();
      scanned_ = 0;
      return true;
    }
  }
}

}  // namespace tavu
