// Owning handles for what libatspi hands out: objects (g_object_unref),
// strings and ranges (g_free), errors (g_error_free) and arrays of
// accessibles. Used only on the session thread, where libatspi lives.
#pragma once

#include <atspi/atspi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavu::platform::atspi {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
/// An interface or helper object (AtspiText*, AtspiStateSet*, AtspiMatchRule*, ...).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using RangePtr = std::unique_ptr<AtspiRange, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

/// One reference to an accessible, released when the handle goes. Every
/// reference this backend holds passes through here, so the count of live
/// handles shows whether any is leaked.
class AccessibleRef {
 public:
  AccessibleRef() = default;
  /// Takes over a reference the caller already owns (transfer-full results).
  static AccessibleRef adopt(AtspiAccessible* accessible);
  /// Takes a new reference of its own.
  static AccessibleRef share(AtspiAccessible* accessible);
  ~AccessibleRef() { reset(); }
  AccessibleRef(AccessibleRef&& other) noexcept : accessible_(other.accessible_) {
    other.accessible_ = nullptr;
  }
  AccessibleRef& operator=(AccessibleRef&& other) noexcept;
  AccessibleRef(const AccessibleRef&) = delete;
  AccessibleRef& operator=(const AccessibleRef&) = delete;

  AtspiAccessible* get() const { return accessible_; }
  explicit operator bool() const { return accessible_ != nullptr; }
  /// Gives up ownership without releasing.
  AtspiAccessible* release();
  void reset();

  /// Handles alive in this process now.
  static std::int64_t liveCount();

 private:
  explicit AccessibleRef(AtspiAccessible* accessible);
  AtspiAccessible* accessible_ = nullptr;
};

/// Takes over a GArray of transfer-full accessibles (collection matches).
std::vector<AccessibleRef> adoptAccessibleArray(GArray* array);

/// Copies and frees a transfer-full string; "" for nullptr.
std::string takeString(gchar* text);

}  // namespace tavu::platform::atspi
