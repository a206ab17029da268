// Moving clipboard bytes through the pipes a Wayland selection transfer
// uses: writing our data to another program, reading another's.
//
// Every write runs on a thread of its own with the pipe non-blocking, so a
// reader that stalls holds neither the connection thread nor the helper; it
// is given up after kTransferStallLimit without progress.
#pragma once

#include <atomic>
#include <chrono>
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

  /// Writes `data` to `fd` and closes it, on a thread of its own; takes `fd`.
  void send(int fd, SharedBytes data);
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

/// Reads `fd` to its end and closes it; nothing when the writer stalls past
/// `stallLimit` or the read fails.
std::optional<Bytes> readToEnd(int fd, std::chrono::milliseconds stallLimit = kTransferStallLimit);

}  // namespace tavu::platform::wayland
