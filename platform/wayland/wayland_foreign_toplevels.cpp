#include "platform/wayland/wayland_foreign_toplevels.h"

#include <wayland-client.h>

#include <algorithm>

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace tavu::platform::wayland {
namespace {

using Handle = zwlr_foreign_toplevel_handle_v1;
using Manager = zwlr_foreign_toplevel_manager_v1;

// Version 3 adds only the parent event, which is ignored.
constexpr std::uint32_t kManagerVersion = 3;

ForeignToplevels* self(void* data) { return static_cast<ForeignToplevels*>(data); }

void handleTitle(void* data, Handle* handle, const char* title) { self(data)->onTitle(handle, title); }
void handleAppId(void* data, Handle* handle, const char* appId) { self(data)->onAppId(handle, appId); }
void handleOutputEnter(void*, Handle*, wl_output*) {}
void handleOutputLeave(void*, Handle*, wl_output*) {}
void handleState(void* data, Handle* handle, wl_array* states) {
  bool activated = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
    activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
  }
  self(data)->onState(handle, activated);
}
void handleDone(void* data, Handle* handle) { self(data)->onDone(handle); }
void handleClosed(void* data, Handle* handle) { self(data)->onClosed(handle); }
void handleParent(void*, Handle*, Handle*) {}
const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    handleTitle, handleAppId, handleOutputEnter, handleOutputLeave,
    handleState, handleDone,  handleClosed,      handleParent};

void managerToplevel(void* data, Manager*, Handle* handle) { self(data)->onToplevel(handle); }
void managerFinished(void*, Manager*) {}
const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {managerToplevel, managerFinished};

}  // namespace

std::unique_ptr<ForeignToplevels> ForeignToplevels::start(WaylandConnection& connection) {
  if (!connection.offers("zwlr_foreign_toplevel_manager_v1")) return nullptr;
  std::unique_ptr<ForeignToplevels> toplevels(new ForeignToplevels(connection));
  ForeignToplevels* raw = toplevels.get();
  bool bound = connection.run([raw, &connection] {
    auto* manager = static_cast<Manager*>(connection.bind(
        "zwlr_foreign_toplevel_manager_v1", &zwlr_foreign_toplevel_manager_v1_interface, kManagerVersion));
    if (manager == nullptr) return;
    zwlr_foreign_toplevel_manager_v1_add_listener(manager, &kManagerListener, raw);
    raw->manager_ = manager;
  });
  if (!bound || raw->manager_ == nullptr) return nullptr;
  return toplevels;
}

ForeignToplevels::~ForeignToplevels() {
  connection_.run([this] {
    // Every handle not yet closed is in pending_, announced complete or not.
    for (auto& [handle, toplevel] : pending_)
      zwlr_foreign_toplevel_handle_v1_destroy(static_cast<Handle*>(handle));
    pending_.clear();
    std::lock_guard lock(mutex_);
    windows_.clear();
    if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(static_cast<Manager*>(manager_));
    manager_ = nullptr;
    wl_display_flush(connection_.display());
  });
}

std::vector<Toplevel> ForeignToplevels::list() {
  connection_.roundtrip();
  std::lock_guard lock(mutex_);
  std::vector<Toplevel> out;
  listed_.clear();
  for (const auto& [handle, toplevel] : windows_) {
    out.push_back(toplevel);
    listed_.push_back(handle);
  }
  return out;
}

void ForeignToplevels::activate(std::size_t index) {
  void* handle = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (index < listed_.size()) handle = listed_[index];
  }
  if (handle == nullptr) return;
  connection_.run([this, handle] {
    std::lock_guard lock(mutex_);
    // Only a window still alive: a closed one's handle is destroyed.
    bool alive =
        std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == handle; });
    if (alive && connection_.seat() != nullptr) {
      zwlr_foreign_toplevel_handle_v1_activate(static_cast<Handle*>(handle), connection_.seat());
      wl_display_flush(connection_.display());
    }
  });
  connection_.roundtrip();
}

void ForeignToplevels::onToplevel(void* handle) {
  zwlr_foreign_toplevel_handle_v1_add_listener(static_cast<Handle*>(handle), &kHandleListener, this);
  pending_[handle] = Toplevel{};
}

void ForeignToplevels::onTitle(void* handle, const char* title) { pending_[handle].title = title; }
void ForeignToplevels::onAppId(void* handle, const char* appId) { pending_[handle].appId = appId; }
void ForeignToplevels::onState(void* handle, bool activated) { pending_[handle].activated = activated; }

// A window's announcements take effect together at its done event.
void ForeignToplevels::onDone(void* handle) {
  const Toplevel& toplevel = pending_[handle];
  std::lock_guard lock(mutex_);
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == handle; });
  if (it == windows_.end()) {
    windows_.emplace_back(handle, toplevel);
  } else {
    it->second = toplevel;
  }
}

void ForeignToplevels::onClosed(void* handle) {
  pending_.erase(handle);
  {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const auto& w) { return w.first == handle; });
  }
  zwlr_foreign_toplevel_handle_v1_destroy(static_cast<Handle*>(handle));
}

}  // namespace tavu::platform::wayland
