#include "platform/common/dispatch_queues.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tavu::platform::common {
namespace {

// The server relies on this to let a pending clipboard restore run before the
// process ends.
TEST(DispatchQueues, WaitForScheduledWorkCoversWorkScheduledByWork) {
  DispatchQueues queues;
  std::atomic<int> ran{0};
  std::uint64_t now = DispatchQueues::monotonicNanoseconds();
  queues.dispatchAfter(now + 30'000'000, [&] {
    ++ran;
    queues.dispatchAfter(DispatchQueues::monotonicNanoseconds() + 10'000'000, [&] { ++ran; });
  });
  queues.dispatchAfter(now, [&] { ++ran; });
  queues.waitForScheduledWork();
  EXPECT_EQ(ran.load(), 3);
}

TEST(DispatchQueues, WaitWithNothingScheduledReturns) {
  DispatchQueues queues;
  queues.waitForScheduledWork();
  SUCCEED();
}

}  // namespace
}  // namespace tavu::platform::common
