// Buffered line reading from a file descriptor, shared by the request server
// and the key-tap handshake and watcher (so lines that arrive together with
// the handshake are not lost).
#pragma once

#include <string>

namespace tavu {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  /// The next line without its terminator (LF, or CR LF). A last line without
  /// a terminator is still delivered. False at the end of input or on a read
  /// error. Lines have no length limit; a line longer than one read is
  /// handed over without a copy.
  bool readLine(std::string& line);

 private:
  bool fill();
  /// Gives `line` the `length` bytes at start_ and consumes `consumed` bytes.
  void deliver(std::string& line, std::size_t length, std::size_t consumed);

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;    // first unconsumed byte of buffer_
  std::size_t scanned_ = 0;  // bytes after start_ already known to hold no LF
  bool ended_ = false;
};

}  // namespace tavu
