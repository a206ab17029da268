// The frontmost application and its activation through sway's IPC socket
// (SWAYSOCK): the window protocols Wayland gives plain clients carry no
// process ids, but sway's tree does, and `[pid=N] focus` activates by one.
// Other compositors: no frontmost application (see the README's table).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tavu::platform::wayland {

class SwayWorkspace {
 public:
  /// Nothing when SWAYSOCK is unset. Each call opens its own short
  /// connection, so a restarted sway is found again.
  static std::unique_ptr<SwayWorkspace> fromEnvironment();
  explicit SwayWorkspace(std::string socketPath) : socketPath_(std::move(socketPath)) {}

  /// The application of the focused window: name from its app_id (or X11
  /// class under XWayland), bundle id its app_id, its pid. Nothing when no
  /// window has focus or sway does not answer within a second.
  std::optional<RunningApplication> frontmostApplication();
  /// The application with a window of process `pid`; active when one of its
  /// windows has focus.
  std::optional<RunningApplication> runningApplication(std::int32_t pid);
  /// Focuses the process's window. Not checked.
  void activateApplication(std::int32_t pid);

 private:
  /// One request and its reply's payload; nothing on any failure.
  std::optional<std::string> request(std::uint32_t type, const std::string& payload);

  std::string socketPath_;
};

/// The applications in a sway get_tree reply: the one whose window has focus
/// (when `pid` is 0), else the one of process `pid`. Pure, for tests.
std::optional<RunningApplication> applicationInSwayTree(const std::string& treeJson, std::int32_t pid);

}  // namespace tavu::platform::wayland
