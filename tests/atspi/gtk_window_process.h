// A GTK 3 window of the tests' own (tests/e2e/gtk_text_window.py) in a child
// process, driven line by line over its standard input.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

namespace tavu::test {

class GtkWindowProcess {
 public:
  struct Options {
    std::string title = "tavu-text-window";
    /// false: NO_AT_BRIDGE=1, the application does not expose itself.
    bool accessible = true;
    /// The text view scrolls instead of growing with its text, for texts of
    /// megabytes.
    bool scrolled = false;
  };

  /// Starts the window and waits until it is shown with the text view focused.
  explicit GtkWindowProcess(Options options) : GtkWindowProcess(std::move(options), "") {}
  /// The same on the X display `display` (":N"); empty: the inherited DISPLAY.
  GtkWindowProcess(Options options, const std::string& display);
  GtkWindowProcess() : GtkWindowProcess(Options{}) {}
  ~GtkWindowProcess();
  GtkWindowProcess(const GtkWindowProcess&) = delete;
  GtkWindowProcess& operator=(const GtkWindowProcess&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }

  /// Widgets: "view", "entry", "password", "check", "slider". Each call
  /// returns once the window has applied it; false on failure.
  bool setText(std::string_view widget, std::string_view text);
  /// Selects code points [start, end) and focuses the widget.
  bool select(std::string_view widget, int start, int end);
  bool caret(std::string_view widget, int offset);
  bool focus(std::string_view widget);
  bool setChecked(bool checked);
  bool setSlider(double value);
  /// The widget's text as GTK has it.
  std::string text(std::string_view widget);

  /// SIGSTOP / SIGCONT.
  void stop();
  void resume();
  /// Ends the window and waits for the process.
  void quit();

 private:
  std::string command(const std::string& line);
  std::string readLine();

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffered_;
  bool ready_ = false;
};

}  // namespace tavu::test
