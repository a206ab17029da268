#include "platform/wayland/wayland_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace tavu::platform::wayland {
namespace {

// How often a waiting writer looks whether it should stop.
constexpr int kStopCheckMs = 100;
// How often a writer that has sent everything looks whether the reader has
// taken it.
constexpr std::chrono::milliseconds kTakenCheck{1};

// The pipe a read asks for, and the most filled per read call.
constexpr int kPipeBytes = 1 << 20;
constexpr std::size_t kGrowStepBytes = std::size_t{1} << 20;
// Most clipboard data (text) fits the first buffer.
constexpr std::size_t kFirstReadBytes = std::size_t{64} << 10;
// Data up to this size grows the way a vector does, so the memory a snapshot
// keeps for a type is at most twice its data: an owner may offer thousands
// of types of middling size, and each is kept until the clipboard is
// restored. Larger data keeps at most 1 MiB of memory beyond itself, and
// address space.
constexpr std::size_t kLargeDataBytes = std::size_t{1} << 20;
// At most this much address space is set aside at once (the default cap on
// a snapshot); data beyond it doubles the room as a vector does.
constexpr std::size_t kLargeReserveBytes = std::size_t{256} << 20;

// Data that outgrows kLargeDataBytes gets room for all it may still take
// (`wanted` bytes more) at once: the kernel maps pages only as they are
// written, so this costs address space, not memory, and the bytes are never
// copied to a larger buffer (each copy would also fault in every page
// again). Where the address space cannot be had, the vector grows as usual.
void growForLargeData(Bytes& out, std::size_t wanted) {
  if (out.size() >= kLargeDataBytes) {
    try {
      out.reserve(out.size() + std::min(wanted, std::max(kLargeReserveBytes, out.size())));
      return;
    } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): grown the usual way below
    }
  }
  out.reserve(out.size() + std::min(wanted, out.size()));
}

// Maps in the untouched pages of [begin, end) with one call rather than a
// fault per page (20 MB: about 4 ms less). Where the kernel cannot, the
// pages fault in as they are written.
void mapInPages(std::uint8_t* begin, std::uint8_t* end) {
#ifdef MADV_POPULATE_WRITE
  static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::uint8_t* first = begin + (kPage - reinterpret_cast<std::uintptr_t>(begin) % kPage) % kPage;
  std::uint8_t* last = end - reinterpret_cast<std::uintptr_t>(end) % kPage;
  if (last > first) ::madvise(first, static_cast<std::size_t>(last - first), MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)end;
#endif
}

// Waits until the reader has taken every byte from the pipe, or has closed
// it, or makes no progress for the stall limit. Until then the transfer is
// not over: a toolkit that sees the clipboard change while it still reads
// drops the read (GTK cancels it), and the paste is lost.
void awaitTaken(int fd, const std::atomic<bool>& stop) {
  int left = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  int lastLeft = -1;
  while (!stop && ::ioctl(fd, FIONREAD, &left) == 0 && left > 0) {
    pollfd pfd{fd, 0, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLERR | POLLHUP)) != 0) return;  // the reader closed
    const auto now = std::chrono::steady_clock::now();
    if (left != lastLeft) {
      lastLeft = left;
      lastProgress = now;
    } else if (now - lastProgress > kTransferStallLimit) {
      return;
    }
    std::this_thread::sleep_for(kTakenCheck);
  }
}

void writeAll(int fd, const SharedBytes& data, const std::atomic<bool>& stop) {
  // A reader that closes its end early must fail the write, not end the
  // process that serves the clipboard: SIGPIPE is blocked on this thread,
  // whatever the process does with it, so the write returns EPIPE.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t sent = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  while (sent < data.size() && !stop) {
    ssize_t n = ::write(fd, data.data() + sent, data.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      lastProgress = std::chrono::steady_clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;  // the reader went away
    if (std::chrono::steady_clock::now() - lastProgress > kTransferStallLimit) break;
    pollfd pfd{fd, POLLOUT, 0};
    ::poll(&pfd, 1, kStopCheckMs);
  }
  if (sent == data.size()) awaitTaken(fd, stop);
  ::close(fd);
}

}  // namespace

TransferWriters::~TransferWriters() {
  stop_ = true;
  std::lock_guard lock(mutex_);
  for (Writer& writer : writers_) writer.thread.join();
}

void TransferWriters::send(int fd, SharedBytes data) {
  std::lock_guard lock(mutex_);
  reapFinished();
  Writer& writer = writers_.emplace_back();
  writer.thread = std::thread([fd, data = std::move(data), &writer, this] {
    writeAll(fd, data, stop_);
    writer.done = true;
  });
}

bool TransferWriters::running() {
  std::lock_guard lock(mutex_);
  return std::any_of(writers_.begin(), writers_.end(), [](const Writer& writer) { return !writer.done; });
}

void TransferWriters::drain(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      reapFinished();
      if (writers_.empty()) return;
    }
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TransferWriters::reapFinished() {
  for (auto it = writers_.begin(); it != writers_.end();) {
    if (it->done) {
      it->thread.join();
      it = writers_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<Bytes> readToEnd(int fd, ReadBudget& budget, std::chrono::milliseconds stallLimit) {
  // Fewer, larger hand-offs between the owner and us: with the default 64 KiB
  // every chunk costs both processes a wake-up. Best effort; a user past the
  // kernel's pipe allowance keeps the default.
  ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
  // Read first, wait only when the pipe is empty.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // The pipe's bytes go straight into `out`: its first `filled` bytes are
  // data, the rest is room made ready for the next reads.
  Bytes out;
  out.reserve(kFirstReadBytes);
  std::size_t filled = 0;
  for (;;) {
    const auto untilDeadline =
        std::chrono::ceil<std::chrono::milliseconds>(budget.deadline() - std::chrono::steady_clock::now());
    if (untilDeadline.count() <= 0) break;
    const std::size_t allowance = budget.maxBytes - budget.received;
    // One byte past the budget is enough to know the data overruns it.
    const std::size_t wanted = allowance == SIZE_MAX ? allowance : allowance + 1;
    if (filled == out.size()) {
      if (out.size() == out.capacity()) growForLargeData(out, wanted);
      const std::size_t next = std::min(out.capacity(), out.size() + kGrowStepBytes);
      mapInPages(out.data() + out.size(), out.data() + next);
      out.resize(next);
    }
    const std::size_t room = std::min(out.size() - filled, wanted);
    ssize_t n = ::read(fd, out.data() + filled, room);
    if (n == 0) {
      ::close(fd);
      out.resize(filled);
      // Small data does not keep the first buffer's spare room.
      if (out.capacity() <= kFirstReadBytes && filled < out.capacity() / 2) out.shrink_to_fit();
      return out;
    }
    if (n > 0) {
      if (static_cast<std::size_t>(n) > allowance) break;
      filled += static_cast<std::size_t>(n);
      budget.received += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) break;
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(std::min(stallLimit, untilDeadline).count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace tavu::platform::wayland
