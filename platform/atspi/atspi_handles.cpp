#include "platform/atspi/atspi_handles.h"

#include <atomic>

namespace tavu::platform::atspi {

namespace {
// Process-wide like libatspi's own object table; a diagnostic only.
std::atomic<std::int64_t> liveRefs{0};
}  // namespace

AccessibleRef::AccessibleRef(AtspiAccessible* accessible) : accessible_(accessible) {
  if (accessible_ != nullptr) liveRefs.fetch_add(1, std::memory_order_relaxed);
}

AccessibleRef AccessibleRef::adopt(AtspiAccessible* accessible) { return AccessibleRef(accessible); }

AccessibleRef AccessibleRef::share(AtspiAccessible* accessible) {
  if (accessible != nullptr) g_object_ref(accessible);
  return AccessibleRef(accessible);
}

AccessibleRef& AccessibleRef::operator=(AccessibleRef&& other) noexcept {
  if (this != &other) {
    reset();
    accessible_ = other.accessible_;
    other.accessible_ = nullptr;
  }
  return *this;
}

AtspiAccessible* AccessibleRef::release() {
  AtspiAccessible* accessible = accessible_;
  if (accessible != nullptr) liveRefs.fetch_sub(1, std::memory_order_relaxed);
  accessible_ = nullptr;
  return accessible;
}

void AccessibleRef::reset() {
  if (accessible_ == nullptr) return;
  g_object_unref(accessible_);
  accessible_ = nullptr;
  liveRefs.fetch_sub(1, std::memory_order_relaxed);
}

std::int64_t AccessibleRef::liveCount() { return liveRefs.load(std::memory_order_relaxed); }

std::vector<AccessibleRef> adoptAccessibleArray(GArray* array) {
  std::vector<AccessibleRef> refs;
  if (array == nullptr) return refs;
  refs.reserve(array->len);
  for (guint i = 0; i < array->len; ++i) {
    refs.push_back(AccessibleRef::adopt(g_array_index(array, AtspiAccessible*, i)));
  }
  g_array_free(array, TRUE);
  return refs;
}

std::string takeString(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

}  // namespace tavu::platform::atspi
