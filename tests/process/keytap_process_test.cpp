// The --keytap mode over pipes, on the headless backend (never trusted): the
// secret gate and the handshake.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/process/helper_process.h"

namespace tavu::test {
namespace {

const std::string kRefusal = "TavuSystemHelper --keytap requires TAVU_HELPER_SECRET (>= 32 bytes).\n";
const std::string kUnauthorized = R"({"ev":"error","error":"unauthorized"})"
                                  "\n";
const std::string kDenied = R"({"ev":"error","error":"accessibility_denied"})"
                            "\n";

std::string handshake(const std::string& secret) { return R"({"secret":")" + secret + "\"}\n"; }

std::string twoByteSecret() {
  std::string secret;
  for (int i = 0; i < 16; ++i) secret += "\xC3\xA9";  // 16 x U+00E9: 32 bytes
  return secret;
}

TEST(KeyTapProcess, SecretGateAndHandshake) {
  const std::string secret = makeSecret();
  struct Case {
    const char* name;
    std::optional<std::string> envSecret;
    std::string input;
    std::string out, err;
    int status;
  };
  const Case cases[] = {
      {"no secret", std::nullopt, handshake(secret), "", kRefusal, 1},
      {"31-byte secret", std::string(31, 'a'), handshake(std::string(31, 'a')), "", kRefusal, 1},
      {"32-byte secret", std::string(32, 'a'), handshake(std::string(32, 'a')), kDenied, "", 2},
      {"16 two-byte characters", twoByteSecret(), handshake(twoByteSecret()), kDenied, "", 2},
      {"escapes are decoded", "abcdefghijklmnopqrstuvwxyz012345",
       R"({"secret":"\u0061bcdefghijklmnopqrstuvwxyz012345"})"
       "\n",
       kDenied, "", 2},
      {"right secret, extra members, CR LF", secret,
       R"({"v":1,"op":"hello","secret":")" + secret +
           R"(","more":{"a":[1,2]}})"
           "\r\n",
       kDenied, "", 2},
      {"stdin closed at once", secret, "", kUnauthorized, "", 1},
      {"empty line", secret, "\n" + handshake(secret), kUnauthorized, "", 1},
      {"JSON array", secret, R"([")" + secret + "\"]\n", kUnauthorized, "", 1},
      {"JSON string", secret, "\"" + secret + "\"\n", kUnauthorized, "", 1},
      {"invalid JSON", secret, R"({"secret":")" + secret + "\"\n", kUnauthorized, "", 1},
      {"object and trailing text", secret, R"({"secret":")" + secret + "\"} x\n", kUnauthorized, "", 1},
      {"object without secret", secret, R"({"Secret":")" + secret + "\"}\n", kUnauthorized, "", 1},
      {"numeric secret", "12345678901234567890123456789012",
       R"({"secret":12345678901234567890123456789012})"
       "\n",
       kUnauthorized, "", 1},
      {"null secret", secret,
       R"({"secret":null})"
       "\n",
       kUnauthorized, "", 1},
      {"wrong secret", secret, handshake(secret.substr(0, 31) + (secret[31] == 'x' ? "y" : "x")),
       kUnauthorized, "", 1},
      {"secret with a prefix", secret, handshake(" " + secret), kUnauthorized, "", 1},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    if (c.envSecret) env["TAVU_HELPER_SECRET"] = *c.envSecret;
    auto result = runHelper({"--keytap"}, c.input, env);
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
}

TEST(KeyTapProcess, RefusalReadsNothingAndDoesNotWaitForInput) {
  // Stdin stays open: without a secret the mode must end at once on its own.
  HelperProcess helper({"--keytap"}, {{"TAVU_HELPER_SECRET", std::string(31, 'a')}});
  EXPECT_EQ(helper.readAllStderr(), kRefusal);
  EXPECT_EQ(helper.readAllStdout(), "");
  EXPECT_EQ(helper.wait(), 1);
}

TEST(KeyTapProcess, HandshakeWaitsForTheWholeFirstLine) {
  const std::string secret = makeSecret();
  HelperProcess helper({"--keytap"}, {{"TAVU_HELPER_SECRET", secret}});
  std::string line = handshake(secret);
  helper.write(line.substr(0, 10));
  helper.write(line.substr(10));
  EXPECT_EQ(helper.readLine(), std::optional<std::string>(kDenied.substr(0, kDenied.size() - 1)));
  EXPECT_EQ(helper.wait(), 2);
}

}  // namespace
}  // namespace tavu::test
