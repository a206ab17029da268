#include "platform/wayland/wayland_toplevel_workspace.h"

namespace tavu::platform::wayland {
namespace {

RunningApplication applicationOf(const Toplevel& toplevel, std::int32_t pid) {
  RunningApplication app;
  if (!toplevel.appId.empty()) {
    app.localizedName = toplevel.appId;
    app.bundleIdentifier = toplevel.appId;
  } else if (!toplevel.title.empty()) {
    app.localizedName = toplevel.title;
  }
  app.processIdentifier = pid;
  app.isActive = toplevel.activated;
  return app;
}

// The process of the one accessible window titled `title`, the active one
// when several are; 0 when none or several processes carry it.
std::int32_t processOfTitle(const std::string& title, const std::vector<AccessibleWindow>& windows) {
  std::int32_t found = 0;
  for (const AccessibleWindow& window : windows) {
    if (window.title != title || window.pid == found) continue;
    if (window.active) return window.pid;
    found = found == 0 ? window.pid : -1;
  }
  return found < 0 ? 0 : found;
}

}  // namespace

std::optional<RunningApplication> frontmostOfToplevels(const std::vector<Toplevel>& toplevels,
                                                       const std::vector<AccessibleWindow>& windows) {
  for (const Toplevel& toplevel : toplevels) {
    if (toplevel.activated) return applicationOf(toplevel, processOfTitle(toplevel.title, windows));
  }
  return std::nullopt;
}

std::optional<std::size_t> toplevelOfProcess(std::int32_t pid, const std::vector<Toplevel>& toplevels,
                                             const std::vector<AccessibleWindow>& windows) {
  if (pid <= 0) return std::nullopt;
  for (std::size_t i = 0; i < toplevels.size(); ++i) {
    if (!toplevels[i].title.empty() && processOfTitle(toplevels[i].title, windows) == pid) return i;
  }
  return std::nullopt;
}

std::optional<RunningApplication> ToplevelWorkspace::frontmostApplication() {
  std::vector<Toplevel> toplevels = toplevels_->list();
  // The bus is asked only when some window is activated.
  bool any = false;
  for (const Toplevel& toplevel : toplevels) any = any || toplevel.activated;
  if (!any) return std::nullopt;
  return frontmostOfToplevels(toplevels, windows_());
}

std::optional<RunningApplication> ToplevelWorkspace::runningApplication(std::int32_t pid) {
  std::vector<Toplevel> toplevels = toplevels_->list();
  std::vector<AccessibleWindow> windows = windows_();
  std::optional<std::size_t> index = toplevelOfProcess(pid, toplevels, windows);
  if (!index) return std::nullopt;
  // Active when any of the process's windows is the activated one.
  RunningApplication app = applicationOf(toplevels[*index], pid);
  for (const Toplevel& toplevel : toplevels) {
    app.isActive = app.isActive || (toplevel.activated && processOfTitle(toplevel.title, windows) == pid);
  }
  return app;
}

void ToplevelWorkspace::activateApplication(std::int32_t pid) {
  std::vector<Toplevel> toplevels = toplevels_->list();
  if (std::optional<std::size_t> index = toplevelOfProcess(pid, toplevels, windows_())) {
    toplevels_->activate(*index);
  }
}

}  // namespace tavu::platform::wayland
