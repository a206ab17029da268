#include "server/dispatcher.h"

#include <gtest/gtest.h>

#include "tests/fake/fake_platform.h"
#include "wire/json_line_writer.h"

namespace tavu {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

class DispatcherTest : public ::testing::Test {
 protected:
  // Handles one line; gives the line written (or "" when none) and the result.
  std::string handle(const std::string& line, bool* goOn = nullptr) {
    lines.clear();
    bool result = handleStdioLine(fake, out, line, kSecret, state);
    if (goOn != nullptr) *goOn = result;
    EXPECT_LE(lines.size(), 1u);
    return lines.empty() ? "" : lines[0];
  }
  std::string request(const std::string& op, const std::string& extra = "") {
    return R"({"v":1,"id":"r","op":")" + op + "\"" + extra + "}";
  }

  fake::FakePlatform fake;
  HelperState state;
  std::vector<std::string> lines;
  JsonLineWriter out{[this](std::string_view line) { lines.emplace_back(line); }};
};

TEST_F(DispatcherTest, AuthenticationStateMachine) {
  struct Step {
    std::string line;
    std::string response;
    bool goOn;
  };
  const Step steps[] = {
      {"", "", true},
      {"  ",
       R"({"v":1,"id":"","ok":false,"error":"invalid_json"})"
       "\n",
       true},
      {request("shutdown"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("no-such-op"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("hello"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("hello", R"(,"secret":"")"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("hello", R"(,"secret":")" + kSecret + "x\""),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("hello", R"(,"secret":"0123456789ABCDEF0123456789abcdef")"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {R"({"v":2,"id":"h2","op":"hello","secret":")" + kSecret + "\"}",
       R"({"v":1,"id":"h2","ok":false,"error":"unsupported_version"})"
       "\n",
       true},
      {request("ping"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("hello", R"(,"secret":")" + kSecret + "\""),
       R"({"v":1,"id":"r","ok":true,"version":"2.0.0","pid":4242,"axTrusted":true})"
       "\n",
       true},
      {request("hello", R"(,"secret":"wrong")"),
       R"({"v":1,"id":"r","ok":false,"error":"unauthorized"})"
       "\n",
       true},
      {request("ping"),
       R"({"v":1,"id":"r","ok":true,"axTrusted":true})"
       "\n",
       true},
      {request("Ping"),
       R"({"v":1,"id":"r","ok":false,"error":"unknown_op"})"
       "\n",
       true},
      {R"({"v":1,"id":"","op":"ping","text":"ignored","secret":"x"})",
       R"({"v":1,"id":"","ok":true,"axTrusted":true})"
       "\n",
       true},
      {request("shutdown"),
       R"({"v":1,"id":"r","ok":true})"
       "\n",
       false},
  };
  for (const auto& step : steps) {
    bool goOn = true;
    EXPECT_EQ(handle(step.line, &goOn), step.response) << step.line;
    EXPECT_EQ(goOn, step.goOn) << step.line;
  }
}

TEST_F(DispatcherTest, TrustInHelloAndPingIgnoresTheTestSwitch) {
  fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
  EXPECT_NE(handle(request("hello", R"(,"secret":")" + kSecret + "\"")).find(R"("axTrusted":true)"),
            std::string::npos);
  fake.trusted = false;
  EXPECT_NE(handle(request("ping")).find(R"("axTrusted":false)"), std::string::npos);
}

TEST_F(DispatcherTest, IdIsEchoedExactlyAndRejectedLinesKeepNoId) {
  handle(request("hello", R"(,"secret":")" + kSecret + "\""));
  EXPECT_EQ(handle(R"({"v":1,"id":"\u00e9t\u00e9 \ud83d\ude00","op":"ping"})"),
            "{\"v\":1,\"id\":\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\",\"ok\":true,\"axTrusted\":true}\n");
  EXPECT_EQ(handle(R"({"v":1,"id":"kept?","op":"ping","targetPid":"1"})"),
            R"({"v":1,"id":"","ok":false,"error":"invalid_json"})"
            "\n");
}

TEST_F(DispatcherTest, StateLockIsFreeAfterEveryLine) {
  handle(request("hello", R"(,"secret":")" + kSecret + "\""));
  handle(request("ping"));
  ASSERT_TRUE(state.lock.try_lock());
  state.lock.unlock();
  EXPECT_TRUE(state.authenticated);
}

}  // namespace
}  // namespace tavu
