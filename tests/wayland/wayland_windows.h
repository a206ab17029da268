// Paste targets on the test compositor: a GTK 3 or GTK 4 text view
// (wayland_text_window.py) and the foot terminal, each in a child process.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavu::test {

/// A focused GTK text view. ready() once the window has keyboard focus.
class GtkTextWindow {
 public:
  /// `gtkVersion` "3" or "4"; `appId` is also the title.
  GtkTextWindow(const std::string& gtkVersion, const std::string& appId);
  ~GtkTextWindow();
  GtkTextWindow(const GtkTextWindow&) = delete;
  GtkTextWindow& operator=(const GtkTextWindow&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  /// The view's text as GTK has it ("<no answer>" on failure).
  std::string text();

 private:
  std::string command(const std::string& line);
  std::string readLine(int timeoutMs);

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffered_;
  bool ready_ = false;
};

/// Whether this machine has the GObject bindings of GTK `gtkVersion`.
bool gtkAvailable(const std::string& gtkVersion);

/// foot with Control-V bound to paste (its default is Control-Shift-V),
/// running a raw `cat` into a file: what is pasted ends up in received().
class FootTerminal {
 public:
  explicit FootTerminal(const std::string& appId);
  ~FootTerminal();
  FootTerminal(const FootTerminal&) = delete;
  FootTerminal& operator=(const FootTerminal&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  std::string received() const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace tavu::test
