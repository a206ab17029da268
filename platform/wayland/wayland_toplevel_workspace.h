// The frontmost application and activation on wlroots compositors without
// sway's IPC (Hyprland, river, labwc, wayfire): the compositor's window list
// says which window is activated and activates one; the accessibility bus
// says which process a window belongs to, matched by the window's title.
// A window whose application is not accessible (or whose title several
// windows share) has no process id: pid 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/wayland_accessibility.h"
#include "platform/wayland/wayland_foreign_toplevels.h"

namespace tavu::platform::wayland {

/// The application of the activated window, its pid from the accessible
/// window of the same title (the active one first). Nothing when no window
/// is activated. Pure, for tests.
std::optional<RunningApplication> frontmostOfToplevels(const std::vector<Toplevel>& toplevels,
                                                       const std::vector<AccessibleWindow>& windows);
/// The window of process `pid`: the first listed window whose title one of
/// the process's accessible windows carries. Pure, for tests.
std::optional<std::size_t> toplevelOfProcess(std::int32_t pid, const std::vector<Toplevel>& toplevels,
                                             const std::vector<AccessibleWindow>& windows);

class ToplevelWorkspace {
 public:
  using WindowSource = std::function<std::vector<AccessibleWindow>()>;
  ToplevelWorkspace(std::unique_ptr<ForeignToplevels> toplevels, WindowSource windows)
      : toplevels_(std::move(toplevels)), windows_(std::move(windows)) {}

  std::optional<RunningApplication> frontmostApplication();
  std::optional<RunningApplication> runningApplication(std::int32_t pid);
  void activateApplication(std::int32_t pid);

 private:
  std::unique_ptr<ForeignToplevels> toplevels_;
  WindowSource windows_;
};

}  // namespace tavu::platform::wayland
