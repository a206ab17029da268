#include "platform/common/dispatch_queues.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// An empty wait returns and leaves the timer usable for later work.
TEST(DispatchQueues, WaitWithNothingScheduledReturns) {
  DispatchQueues queues;
  queues.waitForScheduledWork();
  std::atomic<int> ran{0};
  queues.dispatchAfter(DispatchQueues::monotonicNanoseconds(), [&] { ++ran; });
  queues.waitForScheduledWork();
  EXPECT_EQ(ran.load(), 1);
}

// Many hand-offs from two threads, mixed with queued tasks: every task runs on
// the loop's thread, a sync caller returns only after its work ran, and each
// thread's tasks keep their order.
TEST(DispatchQueues, HandsWorkToTheLoopThreadInOrder) {
  DispatchQueues queues;
  const auto loopThread = std::this_thread::get_id();
  constexpr int kRounds = 2000;
  std::vector<int> seen[2];
  std::atomic<bool> offThread{false};
  auto client = [&](int who) {
    for (int i = 0; i < kRounds; ++i) {
      bool ran = false;
      if (i % 3 == 0) {
        queues.dispatchAsyncMain([&, who, i] { seen[who].push_back(i); });
        continue;
      }
      queues.dispatchSyncMain([&, who, i] {
        if (std::this_thread::get_id() != loopThread) offThread = true;
        seen[who].push_back(i);
        ran = true;
      });
      if (!ran) offThread = true;
    }
  };
  std::atomic<int> finished{0};
  std::thread a([&] {
    client(0);
    if (++finished == 2) queues.dispatchAsyncMain([&] { queues.stopMainLoop(); });
  });
  std::thread b([&] {
    client(1);
    if (++finished == 2) queues.dispatchAsyncMain([&] { queues.stopMainLoop(); });
  });
  queues.runMainLoop();
  a.join();
  b.join();
  EXPECT_FALSE(offThread.load());
  for (const auto& order : seen) {
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kRounds));
    for (int i = 0; i < kRounds; ++i) ASSERT_EQ(order[i], i);
  }
}

// A task still queued when the loop stops is dropped; whoever waits for it
// must get control back rather than wait forever.
TEST(DispatchQueues, StopReleasesACallerWhoseWorkWasDropped) {
  DispatchQueues queues;
  std::atomic<bool> droppedRan{false};
  queues.dispatchAsyncMain([&] {
    // Gives the caller below time to queue behind us (not needed for the
    // outcome, only to make the dropped path the likely one).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queues.stopMainLoop();
  });
  std::thread caller([&] { queues.dispatchSyncMain([&] { droppedRan = true; }); });
  queues.runMainLoop();
  caller.join();
  EXPECT_FALSE(droppedRan.load());
  // After the stop, the call returns at once.
  queues.dispatchSyncMain([&] { droppedRan = true; });
  EXPECT_FALSE(droppedRan.load());
}

// The thread that stops the loop may still be writing its wake-up byte when
// the loop returns and the queues are destroyed: the write must not reach a
// closed (perhaps already reused) descriptor. Under the sanitizers this
// fails as a use after free or a race when the queues do not wait for it.
TEST(DispatchQueues, AThreadStillWakingTheLoopFinishesBeforeTheQueuesGo) {
  for (int round = 0; round < 300; ++round) {
    auto queues = std::make_unique<DispatchQueues>();
    std::thread stopper([q = queues.get()] { q->stopMainLoop(); });
    queues->runMainLoop();
    queues.reset();
    stopper.join();
  }
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    ::close(read);
    ::close(write);
  }
};

// A watched fd wakes the sleeping loop; a watch added while it sleeps counts
// at once; after an unwatch the fd no longer calls back.
TEST(DispatchQueues, WatchedDescriptorWakesTheLoop) {
  DispatchQueues queues;
  Pipe signals;
  std::string got;
  std::thread peer([&] {
    // Registered from another thread while the loop already sleeps.
    queues.dispatchSyncMain([] {});
    queues.watchFileDescriptor(signals.read, [&] {
      char c;
      if (::read(signals.read, &c, 1) != 1) return;
      got += c;
      if (c == 'b') {
        queues.unwatchFileDescriptor(signals.read);
        queues.stopMainLoop();
      }
    });
    ASSERT_EQ(::write(signals.write, "ab", 2), 2);
  });
  queues.runMainLoop();
  peer.join();
  EXPECT_EQ(got, "ab");
}

}  // namespace
}  // namespace tavu::platform::common
