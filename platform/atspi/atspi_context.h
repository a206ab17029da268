// What the session thread keeps between tasks: which applications stopped
// answering, and where keyboard focus is. Lives on the session thread only.
#pragma once

#include "platform/atspi/atspi_app_health.h"
#include "platform/atspi/atspi_focus.h"

namespace tavu::platform::atspi {

class AtspiContext {
 public:
  AtspiContext() : focus_(health_) {}
  AtspiContext(const AtspiContext&) = delete;
  AtspiContext& operator=(const AtspiContext&) = delete;

  AppHealth& health() { return health_; }
  FocusTracker& focus() { return focus_; }

 private:
  // Declared first: the focus tracker uses it until its own end.
  AppHealth health_;
  FocusTracker focus_;
};

}  // namespace tavu::platform::atspi
