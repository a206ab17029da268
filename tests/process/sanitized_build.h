// Whether this test (and so the helper it drives, built alike) runs under a
// sanitizer. A sanitizer's allocator holds freed memory back and its checks
// slow everything several times, so memory and time budgets say nothing
// about the helper there; the logic they guard is still tested.
#pragma once

namespace tavu::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace tavu::test
