// The top-level windows of the accessible applications, with the process
// each belongs to: what the Wayland backend matches the compositor's window
// list against, since Wayland's window protocols carry no process ids.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/atspi/atspi_context.h"

namespace tavu::platform::atspi {

struct AppWindow {
  std::int32_t pid = 0;
  std::string title;
  bool active = false;
};

/// Every top-level window of every application that answers, until
/// `deadline`. On the session thread.
std::vector<AppWindow> listWindows(AtspiContext& context, std::chrono::steady_clock::time_point deadline);

}  // namespace tavu::platform::atspi
