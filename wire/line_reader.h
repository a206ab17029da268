// Buffered line reading from a file descriptor, shared by the request server
// and the key-tap handshake and watcher (so lines that arrive together with
// the handshake are not lost).
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

namespace tavu {

class LineReader {
 public:
  /// Spare capacity that every delivered line has past its end, so a parser
  /// that reads ahead in blocks can decode it where it lies.
  static constexpr std::size_t kLinePadding = 64;

  /// Reads `fd`. Once one of `stopFds` is readable (a wake-up or a
  /// termination signal), reading ends as at the end of input; negative
  /// numbers are left out.
  explicit LineReader(int fd, std::vector<int> stopFds = {});

  /// The next line without its terminator (LF, or CR LF). A last line without
  /// a terminator is still delivered. False at the end of input or on a read
  /// error. Lines have no length limit; a line longer than one read is
  /// handed over without a copy. `line` keeps its memory between short lines.
  bool readLine(std::string& line);
  /// Whether reading ended because a stop descriptor became readable.
  bool stopped() const { return stopped_; }

 private:
  bool fill();
  /// Waits until fd_ has something or a stop descriptor is readable; false
  /// for the latter.
  bool waitForInput();
  /// Gives `line` the `length` bytes at start_ and consumes `consumed` bytes.
  void deliver(std::string& line, std::size_t length, std::size_t consumed);

  int fd_;
  std::vector<int> stopFds_;
  std::vector<pollfd> watched_;    // the stop descriptors, then fd_
  std::unique_ptr<char[]> chunk_;  // what one read fills
  bool stopped_ = false;
  std::string buffer_;
  std::size_t start_ = 0;    // first unconsumed byte of buffer_
  std::size_t scanned_ = 0;  // bytes after start_ already known to hold no LF
  bool ended_ = false;
};

}  // namespace tavu
