// Loads a desktop backend's module and starts the backend, so that the
// executable itself links none of the desktop's libraries: a run that needs no
// desktop (--version, the headless backend) loads none of them, and a machine
// without a desktop needs none installed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform {

struct BackendStart {
  std::unique_ptr<Platform> platform;
  /// Why there is no platform: the loader's reason (dlerror's text) when
  /// `loaded` is false, else the backend's own.
  std::string failure;
  bool loaded = false;
};

/// The folders searched for modules, in order: this executable's own (the
/// build tree) and the installed module folder relative to it. Absolute paths
/// ending in '/'; empty when the executable's path cannot be read.
std::vector<std::string> backendModuleFolders();

/// Loads `moduleFile` from the first of backendModuleFolders() that holds it
/// and starts its backend. Only those absolute paths are tried, never a name
/// for the loader to search (the environment, the working directory), and a
/// module loaded stays loaded.
BackendStart startBackendModule(std::string_view moduleFile);

}  // namespace tavu::platform
