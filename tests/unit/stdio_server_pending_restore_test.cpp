// A paste's clipboard restore that is still pending when the session ends
// must run before the server returns, whichever way the session ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/json_line_writer.h"
#include "server/stdio_server.h"
#include "tests/fake/fake_platform.h"

namespace tavu {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

// Standard input replaced by a pipe that holds `text` and then ends.
class StdinFromText {
 public:
  explicit StdinFromText(const std::string& text) : saved_(::dup(STDIN_FILENO)) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
  }
  ~StdinFromText() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(StdioServer, PendingRestoreRunsBeforeTheServerReturns) {
  const std::string hello = R"({"v":1,"id":"h","op":"hello","secret":")" + kSecret + "\"}\n";
  const std::string paste = R"({"v":1,"id":"p","op":"paste","text":"dictated","restoreDelayMs":300})"
                            "\n";
  struct Case {
    const char* name;
    std::string ending;
    std::size_t lines;
  };
  const Case cases[] = {
      {"shutdown",
       R"({"v":1,"id":"s","op":"shutdown"})"
       "\n"
       R"({"v":1,"id":"late","op":"ping"})"
       "\n",
       3},
      {"end of input", "", 2},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fake;
    fake.environment["TAVU_HELPER_SECRET"] = kSecret;
    fake.mainLoopRunsBackgroundWork = true;
    fake.general.userCopyString("user");
    std::vector<std::string> lines;
    setEmitSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    std::int32_t status;
    {
      StdinFromText input(hello + paste + c.ending);
      status = runStdioServer(fake);
    }
    setEmitSinkForTesting(nullptr);
    EXPECT_EQ(status, 0) << c.name;
    ASSERT_EQ(lines.size(), c.lines) << c.name;
    EXPECT_NE(lines[1].find(R"("ok":true)"), std::string::npos) << c.name << ": " << lines[1];
    EXPECT_EQ(fake.pendingTimers(), 0u) << c.name;
    auto contents = fake.general.contents();
    ASSERT_EQ(contents.size(), 1u) << c.name;
    EXPECT_EQ(std::string(contents[0][0].second.begin(), contents[0][0].second.end()), "user") << c.name;
  }
}

}  // namespace
}  // namespace tavu
