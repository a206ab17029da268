// Moving clipboard bytes through the pipes a Wayland selection transfer
// uses: writing our data to another program, reading another's.
//
// Every write runs on a thread of its own with the pipe non-blocking, so a
// reader that stalls holds neither the connection thread nor the helper; it
// is given up after kTransferStallLimit without progress.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/wayland/wayland_mime_types.h"

namespace tavu::platform::wayland {

/// How long a transfer may make no progress before it is given up.
inline constexpr std::chrono::milliseconds kTransferStallLimit{2000};

class TransferWriters {
 public:
  TransferWriters() = default;
  /// Stops every write still running (their readers get what was sent).
  ~TransferWriters();
  TransferWriters(const TransferWriters&) = delete;
  TransferWriters& operator=(const TransferWriters&) = delete;

  /// Writes `data` to `fd`, waits until the reader has taken it, and closes
  /// `fd`, on a thread of its own; takes `fd`.
  void send(int fd, SharedBytes data);
  /// Whether a transfer is still under way: written or not yet taken.
  bool running();
  /// Waits, at most `limit`, until every write has ended.
  void drain(std::chrono::milliseconds limit);

 private:
  struct Writer {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void reapFinished();

  std::mutex mutex_;
  std::list<Writer> writers_;
  std::atomic<bool> stop_{false};
};

/// What the reads that share it may take together: time from `start`
/// (`time`, plus `perMebibyte` for every MiB received, so that a large image
/// flowing steadily has the time its size needs) and bytes.
struct ReadBudget {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::milliseconds time{1000};
  std::chrono::milliseconds perMebibyte{100};
  std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
  std::size_t received = 0;  // bytes kept so far

  std::chrono::steady_clock::time_point deadline() const {
    return start + time + perMebibyte * static_cast<std::int64_t>(received >> 20);
  }
  /// A budget that only the stall limit bounds.
  static ReadBudget unbounded() {
    ReadBudget budget;
    budget.time = std::chrono::hours(24 * 365);
    return budget;
  }
};

/// Reads `fd` to its end and closes it; nothing when the writer stalls past
/// `stallLimit`, the read fails, or the data would overrun `budget` (its
/// bytes, or its deadline). What was read counts against `budget`.
std::optional<Bytes> readToEnd(int fd, ReadBudget& budget,
                               std::chrono::milliseconds stallLimit = kTransferStallLimit);

}  // namespace tavu::platform::wayland
