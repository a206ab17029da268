// Standard input replaced, for one scope, by a pipe that holds a text and
// then ends: how the unit tests feed whole sessions to the stdio server.
#pragma once
#include <unistd.h>

#include <string>

namespace tavu::test {

class StdinFromText {
 public:
  explicit StdinFromText(const std::string& text) : saved_(::dup(STDIN_FILENO)) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // The sessions fed this way stay far below a pipe's capacity.
    written_ = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
  }
  ~StdinFromText() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  StdinFromText(const StdinFromText&) = delete;
  StdinFromText& operator=(const StdinFromText&) = delete;

  /// Whether the whole text is in the pipe.
  bool ok() const { return written_; }

 private:
  int saved_;
  bool written_ = false;
};

}  // namespace tavu::test
