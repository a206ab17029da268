// A paste's clipboard restore that is still pending when the session ends
// must run before the server returns, whichever way the session ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/stdio_server.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/stdin_from_text.h"
#include "wire/json_line_writer.h"

namespace tavu {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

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
    JsonLineWriter out([&](std::string_view line) { lines.emplace_back(line); });
    std::int32_t status;
    {
      test::StdinFromText input(hello + paste + c.ending);
      ASSERT_TRUE(input.ok());
      status = runStdioServer(fake, out);
    }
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
