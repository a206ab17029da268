// The built helper in `--stdio` mode on the X11 backend, authenticated and
// asked one request at a time, as a parent application drives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

namespace tavu::test {

class HelperClient {
 public:
  /// Starts the helper on this process's DISPLAY and says hello.
  HelperClient();

  bool ready() const { return ready_; }

  /// Sends {"v":1,"id":...,"op":op[,fields]} and waits up to `deadline` for
  /// the response with that id. `fields` are extra members without braces,
  /// e.g. R"("allowCmdCFallback":true)". Nothing on timeout or a bad line.
  std::optional<JsonObject> request(std::string_view op, std::string_view fields = "",
                                    std::chrono::milliseconds deadline = std::chrono::seconds(10));

  /// Ends the session as a parent does, by closing the helper's stdin; the
  /// helper's exit status (nothing when it did not end in time) and all it
  /// wrote to stderr.
  struct Ending {
    std::optional<int> status;
    std::string stderrText;
  };
  Ending finish();

  /// The last response line as read, for failure messages.
  const std::string& lastLine() const { return lastLine_; }

 private:
  std::unique_ptr<HelperProcess> process_;
  int nextId_ = 0;
  bool ready_ = false;
  std::string lastLine_;
};

/// A string member of a response; "(absent)" or "(not a string)" otherwise.
std::string stringField(const JsonObject& response, const std::string& key);

/// A boolean member of a response; nothing when absent or of another type.
std::optional<bool> boolField(const JsonObject& response, const std::string& key);

/// An integer member of a response; nothing when absent or of another type.
std::optional<std::int64_t> intField(const JsonObject& response, const std::string& key);

}  // namespace tavu::test
