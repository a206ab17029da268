// The writer of JSON lines, passed to both long-running modes like the
// platform.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "wire/response.h"

namespace tavu {

/// One compact JSON object: control characters escaped, so the text holds no
/// line feed. Nothing when a text value is not valid UTF-8.
std::optional<std::string> serializeResponse(const Response& response);

/// Where the responses go: standard output in the helper, a function in tests.
/// Passed to the modes like the platform. Lines are written from the main
/// thread only, so they never interleave; `closed()` may be asked anywhere.
class JsonLineWriter {
 public:
  using LineSink = std::function<void(std::string_view line)>;

  /// Writes to standard output.
  JsonLineWriter() = default;
  /// Hands each line, line feed included, to `sink` instead.
  explicit JsonLineWriter(LineSink sink) : sink_(std::move(sink)) {}
  JsonLineWriter(const JsonLineWriter&) = delete;
  JsonLineWriter& operator=(const JsonLineWriter&) = delete;

  /// Writes the response and a line feed, unbuffered, as one write. A
  /// response that cannot be serialised is dropped. Never reports an error; a
  /// failed write marks the output as closed.
  void emitTapJson(const Response& response);

  /// Whether a write found the output closed by the peer.
  bool closed() const { return closed_.load(); }

 private:
  LineSink sink_;
  std::atomic<bool> closed_{false};
};

}  // namespace tavu
