// Finding applications in a sway tree: pure JSON work, no compositor.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_sway_workspace.h"

namespace tavu::platform::wayland {
namespace {

// An output with a workspace holding a tiled Wayland window (pid 10, not
// focused) and a floating XWayland window (pid 20, focused); the workspace
// itself carries no pid.
constexpr const char* kTree = R"({"id":1,"type":"root","nodes":[{"type":"output","nodes":[
  {"type":"workspace","focused":false,"nodes":[
    {"type":"con","pid":10,"app_id":"org.gnome.Gedit","focused":false,"nodes":[]}],
   "floating_nodes":[
    {"type":"floating_con","pid":20,"app_id":null,"focused":true,
     "window_properties":{"class":"Firefox","instance":"Navigator"},"nodes":[]}]}]}]})";

std::string describe(const std::optional<RunningApplication>& app) {
  if (!app) return "none";
  return app->localizedName.value_or("-") + "|" + app->bundleIdentifier.value_or("-") + "|" +
         std::to_string(app->processIdentifier) + "|" + (app->isActive ? "active" : "inactive");
}

TEST(SwayTree, FindsTheFocusedWindowOrTheProcesssWindow) {
  EXPECT_EQ(describe(applicationInSwayTree(kTree, 0)), "Firefox||20|active");
  EXPECT_EQ(describe(applicationInSwayTree(kTree, 10)), "org.gnome.Gedit|org.gnome.Gedit|10|inactive");
  EXPECT_EQ(describe(applicationInSwayTree(kTree, 99)), "none");
  // Nothing focused (an empty workspace has focus) and a reply that is no tree.
  EXPECT_EQ(describe(applicationInSwayTree(R"({"nodes":[{"pid":10,"focused":false}]})", 0)), "none");
  EXPECT_EQ(describe(applicationInSwayTree("not json", 0)), "none");
}

}  // namespace
}  // namespace tavu::platform::wayland
