#include "wire/line_reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavu {
namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;

}  // namespace

LineReader::LineReader(int fd, std::vector<int> stopFds) : fd_(fd), stopFds_(std::move(stopFds)) {
  std::erase_if(stopFds_, [](int stopFd) { return stopFd < 0; });
}

bool LineReader::waitForInput() {
  if (stopFds_.empty()) return true;
  if (watched_.empty()) {
    for (int stopFd : stopFds_) watched_.push_back({stopFd, POLLIN, 0});
    watched_.push_back({fd_, POLLIN, 0});
  }
  for (;;) {
    int ready = ::poll(watched_.data(), watched_.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;  // the read reports the trouble
    // A stop wins over input that came at the same time.
    for (std::size_t i = 0; i + 1 < watched_.size(); ++i) {
      if (watched_[i].revents != 0) return false;
    }
    return true;
  }
}

bool LineReader::fill() {
  if (ended_) return false;
  if (!waitForInput()) {
    stopped_ = true;
    ended_ = true;
    return false;
  }
  // Drop consumed bytes before growing, so a long session does not keep them.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  std::size_t old = buffer_.size();
  // Room for one read and the padding after it, grown by doubling so a huge
  // line costs a linear time.
  if (buffer_.capacity() < old + kChunk + LineReader::kLinePadding) {
    buffer_.reserve(std::max(2 * buffer_.capacity(), old + kChunk + LineReader::kLinePadding));
  }
  // Read beside the buffer and appended: growing the string for the read
  // would first zero-fill a whole chunk, every time, for a line of a few
  // bytes.
  if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(kChunk);
  for (;;) {
    ssize_t n = ::read(fd_, chunk_.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(chunk_.get(), static_cast<std::size_t>(n));
    return true;
  }
}

void LineReader::deliver(std::string& line, std::size_t length, std::size_t consumed) {
  // A line longer than one read takes the buffer itself: a copy would double
  // the memory a huge line costs, and the buffer would keep its size for the
  // rest of the session. Only the bytes after the line are copied.
  if (start_ == 0 && length > kChunk) {
    std::string rest(buffer_, consumed);
    line = std::move(buffer_);
    line.resize(length);
    buffer_ = std::move(rest);
    scanned_ = 0;
    return;
  }
  // Nor is a string that an earlier long line left large kept for short ones.
  if (line.capacity() > 2 * kChunk) line = std::string();
  line.reserve(length + kLinePadding);
  line.assign(buffer_, start_, length);
  start_ += consumed;
  scanned_ = 0;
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
      deliver(line, length, consumed);
      return true;
    }
    scanned_ = available;
    if (!fill()) {
      // A line cut short by a stop is no request.
      if (stopped_ || buffer_.size() == start_) return false;
      deliver(line, buffer_.size() - start_, buffer_.size() - start_);
      return true;
    }
  }
}

}  // namespace tavu
