// Reading another program's clipboard data through a pipe, within one budget
// of time and bytes that the reads of a snapshot share.
#include "platform/wayland/wayland_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace tavu::platform::wayland {
namespace {

// Whether `condition` comes true within a few seconds.
template <typename Condition>
bool eventuallyTrue(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A pipe holding `data`; its write end stays open (a stalled writer) unless
// `finished`. Returns the read end; the write end, if open, goes to `writeEnd`.
int pipeWith(const std::string& data, bool finished, int& writeEnd) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  writeEnd = -1;
  if (finished) {
    ::close(fds[1]);
  } else {
    writeEnd = fds[1];
  }
  return fds[0];
}

TEST(WaylandTransfer, ReadsWithinTheSharedBudget) {
  struct Read {
    std::string data;
    bool finished;
    bool expectData;
  };
  struct Case {
    const char* name;
    std::size_t maxBytes;
    std::vector<Read> reads;
  };
  const Case cases[] = {
      {"whole data, empty data", 1000, {{"abc", true, true}, {"", true, true}}},
      {"one read over the cap", 10, {{std::string(11, 'x'), true, false}}},
      {"the cap is for all reads together",
       100,
       {{std::string(60, 'a'), true, true}, {std::string(60, 'b'), true, false}}},
      {"a writer that never finishes", 1000, {{"partial", false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBudget budget;
    budget.time = std::chrono::milliseconds(100);
    budget.maxBytes = c.maxBytes;
    std::size_t kept = 0;
    for (const Read& read : c.reads) {
      int writeEnd = -1;
      int fd = pipeWith(read.data, read.finished, writeEnd);
      std::optional<Bytes> got = readToEnd(fd, budget, std::chrono::milliseconds(50));
      if (writeEnd >= 0) ::close(writeEnd);
      EXPECT_EQ(got.has_value(), read.expectData);
      if (got && read.expectData) {
        EXPECT_EQ(std::string(got->begin(), got->end()), read.data);
        kept += got->size();
      }
    }
    if (c.reads.back().expectData) {
      EXPECT_EQ(budget.received, kept);
    }
  }
}

// Data larger than a pipe, written while it is read, across the sizes where
// the reader's buffer fills and grows; the cap holds to the byte, and what is
// kept is not much larger than the data.
TEST(WaylandTransfer, ReadsLargeDataWholeUpToTheCap) {
  constexpr std::size_t kKiB = 1024, kMiB = 1024 * kKiB;
  struct Case {
    std::size_t size;
    std::size_t maxBytes;
    bool expectData;
  };
  const Case cases[] = {
      {64 * kKiB, SIZE_MAX, true},
      {64 * kKiB + 1, SIZE_MAX, true},
      {3 * kMiB + 12345, SIZE_MAX, true},
      {3 * kMiB + 12345, 3 * kMiB + 12345, true},
      {3 * kMiB + 12345, 3 * kMiB + 12344, false},
      {64 * kKiB + 1, 64 * kKiB, false},
      {kMiB - 1, SIZE_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, cap " + std::to_string(c.maxBytes));
    std::string data(c.size, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4099);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::thread writer([&data, fd = fds[1]] {
      // A reader that gives up makes the write fail, not end the test.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::size_t sent = 0;
      while (sent < data.size()) {
        ssize_t n = ::write(fd, data.data() + sent, data.size() - sent);
        if (n <= 0) break;  // the reader gave up
        sent += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    ReadBudget budget;
    budget.maxBytes = c.maxBytes;
    std::optional<Bytes> got = readToEnd(fds[0], budget);
    writer.join();
    ASSERT_EQ(got.has_value(), c.expectData);
    if (got) {
      EXPECT_TRUE(std::string(got->begin(), got->end()) == data);
      EXPECT_EQ(budget.received, c.size);
      // A snapshot keeps every type it read until the restore: data of
      // middling size must not keep room far beyond itself (an owner may
      // offer thousands of such types).
      if (c.size < kMiB) {
        EXPECT_LE(got->capacity(), 2 * c.size);
      }
    }
  }
}

// A reader that closes its end before taking all the data (a capped
// snapshot, a paste target that gives up) fails the write; it must not end
// the serving process, which need not ignore SIGPIPE (this test's does not).
TEST(WaylandTransfer, AReaderThatGoesAwayDoesNotEndTheServingProcess) {
  // Whatever the test runner left us (an ignored SIGPIPE is inherited).
  ::signal(SIGPIPE, SIG_DFL);
  TransferWriters writers;
  for (std::size_t size : {std::size_t{1}, std::size_t{1} << 20}) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    writers.send(fds[1], SharedBytes(std::string(size, 'x')));
  }
  writers.drain(std::chrono::seconds(5));
  SUCCEED() << "still running";
}

// A transfer is over only when the reader has taken every byte: a toolkit
// that sees the clipboard change while bytes wait in its pipe drops the read.
TEST(WaylandTransfer, AWriteIsRunningUntilTheReaderHasTakenEveryByte) {
  TransferWriters writers;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  writers.send(fds[1], SharedBytes(std::string("dictated text")));
  EXPECT_TRUE(writers.running());
  // Written but not read: still running, however long the reader takes.
  int waiting = 0;
  ASSERT_TRUE(eventuallyTrue([&] { return ::ioctl(fds[0], FIONREAD, &waiting) == 0 && waiting == 13; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(writers.running());
  char got[32];
  ASSERT_EQ(::read(fds[0], got, sizeof got), 13);
  EXPECT_TRUE(eventuallyTrue([&] { return !writers.running(); }));
  EXPECT_EQ(::read(fds[0], got, sizeof got), 0);  // and the end of the data
  ::close(fds[0]);
}

}  // namespace
}  // namespace tavu::platform::wayland
