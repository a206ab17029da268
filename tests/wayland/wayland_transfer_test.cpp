// Reading another program's clipboard data through a pipe, within one budget
// of time and bytes that the reads of a snapshot share.
#include "platform/wayland/wayland_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tavu::platform::wayland {
namespace {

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

}  // namespace
}  // namespace tavu::platform::wayland
