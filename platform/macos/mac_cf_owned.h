// Ownership of one Core Foundation reference (a Create or Copy result): the
// reference is released exactly once, when the holder goes, on every path.
// Included only by the backend's Objective-C++ files.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <utility>

namespace tavu::platform::macos {

template <class Ref>
class CFOwned {
 public:
  CFOwned() = default;
  /// Takes over a reference the caller owns (may be null).
  explicit CFOwned(Ref ref) : ref_(ref) {}
  ~CFOwned() { reset(); }
  CFOwned(const CFOwned&) = delete;
  CFOwned& operator=(const CFOwned&) = delete;
  CFOwned(CFOwned&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFOwned& operator=(CFOwned&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }

  Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  /// For a Copy function's out-parameter: releases what is held and lets the
  /// call store a new owned reference.
  Ref* out() {
    reset();
    return &ref_;
  }
  /// Hands the reference to a new owner.
  Ref release() { return std::exchange(ref_, nullptr); }
  void reset() {
    if (ref_ != nullptr) CFRelease(ref_);
    ref_ = nullptr;
  }

 private:
  Ref ref_ = nullptr;
};

}  // namespace tavu::platform::macos
