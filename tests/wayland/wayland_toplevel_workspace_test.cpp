// Matching the compositor's window list with the accessible applications'
// windows, which carry the process ids the list lacks.
#include "platform/wayland/wayland_toplevel_workspace.h"

#include <gtest/gtest.h>

namespace tavu::platform::wayland {
namespace {

TEST(WaylandToplevelWorkspace, FrontmostTakesItsPidFromTheWindowOfTheSameTitle) {
  struct Case {
    const char* name;
    std::vector<Toplevel> toplevels;
    std::vector<AccessibleWindow> windows;
    std::optional<std::string> bundleId;  // nothing: no frontmost application
    std::int32_t pid;
  };
  const Case cases[] = {
      {"no window activated", {{"Notes", "org.notes", false}}, {{10, "Notes", false}}, std::nullopt, 0},
      {"matched by title",
       {{"Mail", "org.mail", false}, {"Notes", "org.notes", true}},
       {{10, "Notes", false}, {20, "Mail", false}},
       "org.notes",
       10},
      {"not accessible", {{"Terminal", "foot", true}}, {{10, "Notes", true}}, "foot", 0},
      {"a title two processes share, neither active",
       {{"Untitled", "org.editor", true}},
       {{10, "Untitled", false}, {20, "Untitled", false}},
       "org.editor",
       0},
      {"a shared title, the active one wins",
       {{"Untitled", "org.editor", true}},
       {{10, "Untitled", false}, {20, "Untitled", true}},
       "org.editor",
       20},
      {"two windows of one process",
       {{"Doc", "org.editor", true}},
       {{10, "Doc", false}, {10, "Doc", false}},
       "org.editor",
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RunningApplication> app = frontmostOfToplevels(c.toplevels, c.windows);
    ASSERT_EQ(app.has_value(), c.bundleId.has_value());
    if (!app) continue;
    EXPECT_EQ(app->bundleIdentifier, c.bundleId);
    EXPECT_EQ(app->processIdentifier, c.pid);
    EXPECT_TRUE(app->isActive);
  }
}

TEST(WaylandToplevelWorkspace, WindowOfAProcessForActivation) {
  const std::vector<Toplevel> toplevels = {
      {"Mail", "org.mail", true}, {"", "org.blank", false}, {"Notes", "org.notes", false}};
  const std::vector<AccessibleWindow> windows = {{20, "Mail", true}, {30, "", false}, {10, "Notes", false}};
  EXPECT_EQ(toplevelOfProcess(10, toplevels, windows), 2u);
  EXPECT_EQ(toplevelOfProcess(20, toplevels, windows), 0u);
  EXPECT_EQ(toplevelOfProcess(30, toplevels, windows), std::nullopt);  // an untitled window is no match
  EXPECT_EQ(toplevelOfProcess(99, toplevels, windows), std::nullopt);
  EXPECT_EQ(toplevelOfProcess(0, toplevels, windows), std::nullopt);
}

}  // namespace
}  // namespace tavu::platform::wayland
