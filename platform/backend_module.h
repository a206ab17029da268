// What a desktop backend module exports to the executable that loads it: one
// entry that starts the backend, and the stamp of the build it belongs to.
//
// The platform crosses as a C++ object, so module and executable must come
// from the same build (the stamp says so). The object is made and destroyed
// by the module's code (its vtable lives there), so a module once loaded
// stays loaded for the life of the process.
#pragma once

#include <string>

#include "platform/backend_build_stamp.h"
#include "platform/platform.h"

namespace tavu::platform {

/// Starts the backend: a new platform (owned by the caller, who deletes it
/// through its virtual destructor), or null with the reason in `*failure`
/// when it cannot start here.
using BackendEntry = Platform* (*)(std::string* failure);

/// The symbols a module exports: `extern "C" const char
/// tavu_backend_build_stamp[]` (TAVU_BACKEND_BUILD_STAMP) and `extern "C"
/// Platform* tavu_start_backend(std::string*)`, a BackendEntry.
inline constexpr char kBackendStampSymbol[] = "tavu_backend_build_stamp";
inline constexpr char kBackendEntrySymbol[] = "tavu_start_backend";

/// The module files, as CMake names them (platform/x11, platform/wayland).
inline constexpr char kX11ModuleFile[] = "tavusystemhelper-x11.so";
inline constexpr char kWaylandModuleFile[] = "tavusystemhelper-wayland.so";

}  // namespace tavu::platform

/// Marks a module's two exports; everything else in a module stays hidden.
#define TAVU_MODULE_EXPORT __attribute__((visibility("default")))
