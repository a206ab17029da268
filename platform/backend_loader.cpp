#include "platform/backend_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/backend_module.h"

namespace tavu::platform {
namespace {

BackendStart notLoaded(std::string reason) { return {nullptr, std::move(reason), false}; }

// The executable's own path, resolved by the kernel: neither argv[0] nor the
// working directory, which whoever starts the helper chooses.
std::string executablePath() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "";
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

std::vector<std::string> backendModuleFolders() {
  std::string executable = executablePath();
  auto slash = executable.rfind('/');
  if (executable.empty() || executable.front() != '/' || slash == std::string::npos) return {};
  std::string own = executable.substr(0, slash + 1);
  std::string installed =
      std::filesystem::path(own + TAVU_MODULE_DIR_FROM_BINARY "/").lexically_normal().string();
  return {own, installed};
}

BackendStart startBackendModule(std::string_view moduleFile) {
  std::vector<std::string> folders = backendModuleFolders();
  if (folders.empty()) return notLoaded("the helper cannot find its own folder");
  // The first folder that holds the module; when none does, loading from
  // the first one says so in the loader's words.
  std::string path;
  for (const std::string& folder : folders) {
    std::string candidate = folder + std::string(moduleFile);
    if (::access(candidate.c_str(), F_OK) == 0) {
      path = candidate;
      break;
    }
  }
  const bool found = !path.empty();
  if (!found) path = folders.front() + std::string(moduleFile);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = ::dlerror();
    std::string reason = error != nullptr ? error : path + ": cannot be loaded";
    if (!found) {
      for (std::size_t i = 1; i < folders.size(); ++i) reason += " (nor is it in " + folders[i] + ")";
    }
    return notLoaded(reason);
  }
  const auto* stamp = static_cast<const char*>(::dlsym(module, kBackendStampSymbol));
  auto entry = reinterpret_cast<BackendEntry>(::dlsym(module, kBackendEntrySymbol));
  // A module once loaded is never unloaded: the platform's code and vtable
  // live in it, and its libraries' initialisers have run (one that is not
  // used merely stays mapped).
  if (stamp == nullptr || entry == nullptr || std::strcmp(stamp, TAVU_BACKEND_BUILD_STAMP) != 0) {
    return notLoaded(path + " is not from this build of the helper");
  }
  BackendStart start;
  start.loaded = true;
  Platform* platform = entry(&start.failure);
  start.platform.reset(platform);
  return start;
}

}  // namespace tavu::platform
