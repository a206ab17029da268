#include "platform/macos/mac_workspace.h"

#import <AppKit/AppKit.h>

#include "platform/macos/mac_strings.h"

namespace tavu::platform::macos {
namespace {

std::optional<std::string> optionalString(NSString* text) {
  if (text == nil) return std::nullopt;
  return toStdString(text);
}

std::optional<RunningApplication> toValue(NSRunningApplication* app) {
  if (app == nil) return std::nullopt;
  RunningApplication value;
  value.localizedName = optionalString(app.localizedName);
  value.bundleIdentifier = optionalString(app.bundleIdentifier);
  value.processIdentifier = static_cast<std::int32_t>(app.processIdentifier);
  value.isActive = app.isActive;
  return value;
}

}  // namespace

std::optional<RunningApplication> frontmostApplication() {
  @autoreleasepool {
    return toValue(NSWorkspace.sharedWorkspace.frontmostApplication);
  }
}

std::optional<RunningApplication> runningApplication(std::int32_t pid) {
  @autoreleasepool {
    return toValue([NSRunningApplication runningApplicationWithProcessIdentifier:static_cast<pid_t>(pid)]);
  }
}

void activateApplication(std::int32_t pid) {
  @autoreleasepool {
    NSRunningApplication* app =
        [NSRunningApplication runningApplicationWithProcessIdentifier:static_cast<pid_t>(pid)];
    // The result is not reported: whether the target came forward shows in
    // what the paste does, not in this call.
    [app activateWithOptions:0];
  }
}

}  // namespace tavu::platform::macos
