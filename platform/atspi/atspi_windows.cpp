#include "platform/atspi/atspi_windows.h"

#include "platform/atspi/atspi_queries.h"

namespace tavu::platform::atspi {

std::vector<AppWindow> listWindows(AtspiContext& context, std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  AppHealth& health = context.health();
  std::vector<AppWindow> out;
  AccessibleRef desktop = AccessibleRef::adopt(atspi_get_desktop(0));
  auto apps = fetchChildCount(health, desktop.get());
  for (int a = 0; apps.ok() && a < apps.value && Clock::now() < deadline; ++a) {
    auto app = fetchChild(health, desktop.get(), a);
    if (!app.ok() || !health.responsive(app.value.get())) continue;
    auto pid =
        fetch<std::int32_t>(health, app.value.get(), [&](GError** error) -> std::optional<std::int32_t> {
          guint id = atspi_accessible_get_process_id(app.value.get(), error);
          if (id == 0) return std::nullopt;
          return static_cast<std::int32_t>(id);
        });
    if (!pid.ok()) continue;
    auto windows = fetchChildCount(health, app.value.get());
    for (int w = 0; windows.ok() && w < windows.value && Clock::now() < deadline; ++w) {
      auto window = fetchChild(health, app.value.get(), w);
      if (!window.ok()) continue;
      auto title =
          fetch<std::string>(health, window.value.get(), [&](GError** error) -> std::optional<std::string> {
            gchar* name = atspi_accessible_get_name(window.value.get(), error);
            if (name == nullptr) return std::nullopt;
            return takeString(name);
          });
      auto states = fetchStates(health, window.value.get());
      out.push_back({pid.value, title.ok() ? title.value : std::string(),
                     states.ok() && hasState(states.value, ATSPI_STATE_ACTIVE)});
    }
  }
  return out;
}

}  // namespace tavu::platform::atspi
