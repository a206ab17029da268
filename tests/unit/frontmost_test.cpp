#include "server/frontmost.h"

#include <gtest/gtest.h>

#include "tests/fake/fake_platform.h"
#include "wire/json_line_writer.h"

namespace tavu {
namespace {

using platform::RunningApplication;

TEST(Frontmost, EightKeysForEveryCase) {
  struct Case {
    const char* name;
    std::optional<RunningApplication> app;
    bool secureInput;
    bool trusted;
    bool simulateAxOff;
    std::string line;
  };
  const Case cases[] = {
      {"no frontmost application", std::nullopt, false, true, false,
       R"({"v":1,"id":"f","ok":true,"name":"","bundleId":"","pid":0,"secureInput":false,"axTrusted":true})"},
      {"bare executable without bundle id", RunningApplication{"xterm", std::nullopt, 311, true}, false, true,
       false,
       R"({"v":1,"id":"f","ok":true,"name":"xterm","bundleId":"","pid":311,"secureInput":false,"axTrusted":true})"},
      {"no localized name", RunningApplication{std::nullopt, "org.example.app", 5, true}, false, true, false,
       R"({"v":1,"id":"f","ok":true,"name":"","bundleId":"org.example.app","pid":5,"secureInput":false,"axTrusted":true})"},
      {"non-ASCII name passes unchanged",
       RunningApplication{"Caf\u00e9 \u0D15\u0D4A \U0001F600", "org.example.cafe", 77, true}, false, true,
       false,
       "{\"v\":1,\"id\":\"f\",\"ok\":true,\"name\":\"Caf\u00e9 \u0D15\u0D4A \U0001F600\",\"bundleId\":\"org."
       "example.cafe\",\"pid\":77,\"secureInput\":false,\"axTrusted\":true}"},
      {"name that is not UTF-8 still gets an answer", RunningApplication{"Caf\xe9", "id\xff", 9, true}, false,
       true, false,
       "{\"v\":1,\"id\":\"f\",\"ok\":true,\"name\":\"Caf\xEF\xBF\xBD\",\"bundleId\":\"id\xEF\xBF\xBD\","
       "\"pid\":9,"
       "\"secureInput\":false,\"axTrusted\":true}"},
      {"secure input while not trusted", std::nullopt, true, false, false,
       R"({"v":1,"id":"f","ok":true,"name":"","bundleId":"","pid":0,"secureInput":true,"axTrusted":false})"},
      {"AX-off switch does not reach axTrusted", std::nullopt, false, true, true,
       R"({"v":1,"id":"f","ok":true,"name":"","bundleId":"","pid":0,"secureInput":false,"axTrusted":true})"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fake;
    fake.frontmost = c.app;
    fake.secureInput = c.secureInput;
    fake.trusted = c.trusted;
    if (c.simulateAxOff) fake.environment["TAVU_TEST_SIMULATE_AX_OFF"] = "1";
    Response response = handleFrontmostRequest(fake, "f");
    EXPECT_EQ(response.size(), 8u) << c.name;
    EXPECT_EQ(serializeResponse(response), c.line) << c.name;
  }
}

TEST(Frontmost, SecureFieldIsReportedFromTheFocusedElement) {
  fake::FakePlatform fake;
  fake.elements[fake::kSystemWideId]["AXFocusedUIElement"] = {platform::AXError::kSuccess,
                                                              fake::FakeElementId{3}};
  fake.elements[3]["AXRole"] = {platform::AXError::kSuccess, std::string("AXSecureTextField")};
  Response response = handleFrontmostRequest(fake, "f");
  EXPECT_EQ(std::get<bool>(*response.find("secureInput")), true);
  EXPECT_EQ(fake.calls.front(), "frontmostApplication");
  EXPECT_EQ(fake.calls.back(), "isProcessTrusted");
  EXPECT_EQ(fake.liveElements, 0);
}

// A field whose role could not be read in time is never reported as an
// ordinary one; one that cannot be read for another reason is.
TEST(Frontmost, UnreadableRoleIsReportedAsSecureOnlyWhenTheApplicationDidNotAnswer) {
  struct Case {
    platform::AXError roleError;
    bool secureInput;
  };
  for (const Case& c :
       {Case{platform::AXError::kCannotComplete, true}, Case{platform::AXError::kFailure, false},
        Case{platform::AXError::kInvalidUIElement, false}}) {
    fake::FakePlatform fake;
    fake.elements[fake::kSystemWideId]["AXFocusedUIElement"] = {platform::AXError::kSuccess,
                                                                fake::FakeElementId{3}};
    fake.elements[3]["AXRole"] = {c.roleError, {}};
    fake.elements[3]["AXSubrole"] = {platform::AXError::kNoValue, {}};
    Response response = handleFrontmostRequest(fake, "f");
    EXPECT_EQ(std::get<bool>(*response.find("secureInput")), c.secureInput) << static_cast<int>(c.roleError);
  }
}

}  // namespace
}  // namespace tavu
