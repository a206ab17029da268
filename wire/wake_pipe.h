// A pipe that wakes a thread blocked on poll(): readable once raised.
#pragma once

namespace tavu {

class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  /// The end to poll; -1 when no pipe could be made.
  int fd() const { return read_; }
  /// Makes fd() readable, for good. Any thread.
  void raise();

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace tavu
