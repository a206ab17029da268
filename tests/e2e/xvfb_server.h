// A private Xvfb for one test fixture: started on a free display, killed on
// destruction.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavu::test {

class XvfbServer {
 public:
  /// `extraArgs` go to Xvfb after the usual ones ("-extension", "RECORD" turns one off).
  explicit XvfbServer(const std::vector<std::string>& extraArgs = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return pid_ > 0 && !display_.empty(); }
  /// ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace tavu::test
