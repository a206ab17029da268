// The compositor's list of windows through zwlr_foreign_toplevel_manager_v1
// (wlroots compositors): each window's title, app_id and whether it is the
// activated one, and a request to activate one. The list carries no process
// ids; wayland_toplevel_workspace matches it with the accessibility bus.
//
// ext_foreign_toplevel_list_v1 is not used: it tells neither which window is
// activated nor how to activate one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"

namespace tavu::platform::wayland {

/// One window of the compositor's list, as last announced complete.
struct Toplevel {
  std::string title;
  std::string appId;
  bool activated = false;
};

class ForeignToplevels {
 public:
  /// Nothing when the compositor offers no foreign-toplevel manager.
  static std::unique_ptr<ForeignToplevels> start(WaylandConnection& connection);
  ~ForeignToplevels();
  ForeignToplevels(const ForeignToplevels&) = delete;
  ForeignToplevels& operator=(const ForeignToplevels&) = delete;

  /// The windows now, once the compositor's pending announcements are in.
  std::vector<Toplevel> list();
  /// Asks the compositor to activate the window at `index` of the last
  /// list() (if it still exists). Not checked.
  void activate(std::size_t index);

  // Event handlers, on the connection thread.
  void onToplevel(void* handle);
  void onTitle(void* handle, const char* title);
  void onAppId(void* handle, const char* appId);
  void onState(void* handle, bool activated);
  void onDone(void* handle);
  void onClosed(void* handle);

 private:
  explicit ForeignToplevels(WaylandConnection& connection) : connection_(connection) {}

  WaylandConnection& connection_;
  void* manager_ = nullptr;  // connection thread only
  // Connection thread only: what each live window has announced so far.
  std::map<void*, Toplevel> pending_;

  std::mutex mutex_;                                 // guards what follows
  std::vector<std::pair<void*, Toplevel>> windows_;  // in announcement order
  std::vector<void*> listed_;                        // the handles of the last list()
};

}  // namespace tavu::platform::wayland
