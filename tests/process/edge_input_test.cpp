// Bad input at the edges of the line protocol, through the built binary: huge,
// ill-formed and cut-off lines, a parent that stops reading, a very large
// environment. Each ends in a defined answer and an ordinary exit, never in a
// signal.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"
#include "tests/process/sanitized_build.h"

namespace tavu::test {
namespace {

using namespace std::chrono_literals;

std::string helloLine(const std::string& secret, const std::string& id = "h") {
  return R"({"v":1,"id":")" + id + R"(","op":"hello","secret":")" + secret + "\"}\n";
}

// A literal with NUL bytes in it, all of it.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string pingLine(const std::string& id) {
  return R"({"v":1,"id":")" + id +
         R"(","op":"ping"})"
         "\n";
}

// "id|ok|code": the keys that tell how a request came out; the code is the
// dispatcher's "error" or an operation's "code".
std::string outcome(const std::string& line) {
  JsonObject object;
  if (!parseFlatObject(line, object)) return "not a JSON object: " + line;
  auto text = [&](const char* key) {
    auto it = object.find(key);
    return it != object.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : std::string();
  };
  bool ok = object.count("ok") && std::holds_alternative<bool>(object["ok"]) && std::get<bool>(object["ok"]);
  std::string code = object.count("code") ? text("code") : text("error");
  return text("id") + "|" + (ok ? "true" : "false") + "|" + code;
}

// --- a 100 MB request line -------------------------------------------------

// Under a sanitizer (kSanitizedBuild) a smaller line walks the same paths in
// a fraction of the time.

struct HugeLineCase {
  const char* name;
  std::string before, after;  // around 100 MB of 'x'
  std::string answer;
  double peakLines;  // bound on the peak memory it costs, in line sizes
  double keptLines;  // bound on what it leaves behind once answered
};

TEST(EdgeInput, HundredMegabyteLine) {
  constexpr std::size_t kFill = (kSanitizedBuild ? 16 : 100) * 1024 * 1024;
  const HugeLineCase cases[] = {
      // Not JSON at all: only the line itself is ever held.
      {"not JSON", "", "", "|false|invalid_json", 2.0, 0.1},
      // The text is held three times at most at once (the line, the request's
      // text, the clipboard's copy), and the clipboard keeps its copy.
      {"paste", R"({"v":1,"id":"p","op":"paste","text":")", R"("})", "p|false|accessibility_missing", 3.5,
       1.1},
  };
  for (const auto& c : cases) {
    std::string secret = makeSecret();
    HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
    helper.write(helloLine(secret));
    ASSERT_EQ(outcome(helper.readLine().value_or("")), "h|true|") << c.name;
    auto baseline = statusKilobytes(helper.pid(), "VmRSS");
    ASSERT_TRUE(baseline) << c.name;

    std::string input;
    input.reserve(c.before.size() + kFill + c.after.size() + 64);
    input += c.before;
    input.append(kFill, 'x');
    input += c.after + "\n" + pingLine("after");
    const double lineKb = static_cast<double>(input.size()) / 1024;
    helper.write(input);
    input = std::string();

    EXPECT_EQ(outcome(helper.readLine(120s).value_or("")), c.answer) << c.name;
    EXPECT_EQ(outcome(helper.readLine(120s).value_or("")), "after|true|") << c.name;
    auto peak = statusKilobytes(helper.pid(), "VmHWM");
    auto kept = statusKilobytes(helper.pid(), "VmRSS");
    ASSERT_TRUE(peak && kept) << c.name;
    double peakLines = static_cast<double>(*peak - *baseline) / lineKb;
    double keptLines = static_cast<double>(*kept - *baseline) / lineKb;
    std::printf(
        "%zu MB line, %s: baseline %lld kB, peak %lld kB (+%.2f lines), after %lld kB (+%.2f lines)\n",
        kFill >> 20, c.name, static_cast<long long>(*baseline), static_cast<long long>(*peak), peakLines,
        static_cast<long long>(*kept), keptLines);
    if (!kSanitizedBuild) {
      EXPECT_LT(peakLines, c.peakLines) << c.name;
      EXPECT_LT(keptLines, c.keptLines) << c.name;
    }

    helper.closeStdin();
    EXPECT_EQ(helper.readAllStderr(), "") << c.name;
    EXPECT_EQ(helper.wait(), 0) << c.name;
  }
}

// --- ill-formed and cut-off lines -------------------------------------------

struct StreamCase {
  const char* name;
  std::vector<std::string> writes;  // in turn, a pause between; then stdin closes
  std::vector<std::string> answers;
};

TEST(EdgeInput, IllFormedAndCutOffLines) {
  const std::string nulInId = bytes("a\0b");
  const StreamCase cases[] = {
      {"a line of invalid UTF-8",
       {"\xFF\xFE\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\n"},
       {"|false|invalid_json"}},
      {"invalid UTF-8 in a paste's text",
       {"{\"v\":1,\"id\":\"p\",\"op\":\"paste\",\"text\":\"a\xFF\xE2\x82 b\"}\n"},
       {"p|false|accessibility_missing"}},
      // JSON strings hold no raw control character, NUL included.
      {"NUL inside a string",
       {bytes("{\"v\":1,\"id\":\"a\0b\",\"op\":\"ping\"}\n")},
       {"|false|invalid_json"}},
      {"NUL between tokens", {bytes("{\"v\":1,\0\"id\":\"a\",\"op\":\"ping\"}\n")}, {"|false|invalid_json"}},
      {"a line of one NUL is not empty", {bytes("\0\n")}, {"|false|invalid_json"}},
      {"an escaped NUL is text",
       {R"({"v":1,"id":"a\u0000b","op":"ping"})"
        "\n"},
       {nulInId + "|true|"}},
      {"input ends mid-line", {R"({"v":1,"id":"cut","op":"pi)", R"(ng"})"}, {"cut|true|"}},
      {"input ends inside the JSON",
       {pingLine("one"), R"({"v":1,"id":"cut","op":"pi)"},
       {"one|true|", "|false|invalid_json"}},
      {"input ends after a CR",
       {R"({"v":1,"id":"cr","op":"ping"})"
        "\r"},
       {"cr|true|"}},
  };
  for (const auto& c : cases) {
    std::string secret = makeSecret();
    HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
    helper.write(helloLine(secret));
    for (const auto& piece : c.writes) {
      helper.write(piece);
      std::this_thread::sleep_for(20ms);  // lets the helper read what came so far
    }
    helper.closeStdin();
    std::vector<std::string> answers;
    while (auto line = helper.readLine()) answers.push_back(outcome(*line));
    ASSERT_FALSE(answers.empty()) << c.name;
    EXPECT_EQ(answers.front(), "h|true|") << c.name;
    answers.erase(answers.begin());
    EXPECT_EQ(answers, c.answers) << c.name;
    EXPECT_EQ(helper.readAllStderr(), "") << c.name;
    EXPECT_EQ(helper.wait(), 0) << c.name;
  }
}

// --- the parent stops reading -------------------------------------------------

struct ClosedOutputCase {
  const char* name;
  std::string requests;
  std::size_t readFirst;  // answers read before stdout is closed
};

TEST(EdgeInput, ParentClosesOutputMidStream) {
  std::string manyPings;
  for (int i = 0; i < 20000; ++i) manyPings += pingLine(std::to_string(i));  // far more than a pipe holds
  const ClosedOutputCase cases[] = {
      {"between answers", manyPings, 10},
      {"during an answer larger than the pipe", pingLine(std::string(1 << 20, 'i')), 1},
  };
  for (const auto& c : cases) {
    std::string secret = makeSecret();
    HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret}});
    std::thread writer([&] { helper.write(helloLine(secret) + c.requests); });
    for (std::size_t i = 0; i < c.readFirst; ++i) ASSERT_TRUE(helper.readLine()) << c.name;
    helper.closeStdout();
    // Stdin stays open: the helper must end by itself, as at end of input.
    EXPECT_EQ(helper.wait(), 0) << c.name;
    EXPECT_EQ(helper.readAllStderr(), "") << c.name;
    writer.join();
  }
}

// --- a very large environment ----------------------------------------------

// Linux passes no single variable longer than 128 KiB (MAX_ARG_STRLEN, name,
// "=" and NUL included), so no process can be given a 1 MB secret: this is
// the longest secret there can be, in an environment of 1 MB.
TEST(EdgeInput, LongestPossibleSecretInAMegabyteEnvironment) {
  constexpr std::size_t kLongestVariable = 32 * 4096;
  std::string secret;
  while (secret.size() < kLongestVariable) secret += makeSecret();
  secret.resize(kLongestVariable - sizeof("TAVU_HELPER_SECRET="));
  std::map<std::string, std::string> env = {{"TAVU_HELPER_SECRET", secret}};
  for (int i = 0; i < 7; ++i)
    env["EDGE_FILLER_" + std::to_string(i)] = std::string(kLongestVariable - 64, 'f');

  std::string wrongLast = secret;
  wrongLast.back() = wrongLast.back() == 'a' ? 'b' : 'a';
  HelperProcess helper({"--stdio"}, env);
  helper.write(helloLine(wrongLast, "last") + helloLine(secret.substr(1), "short") + pingLine("early") +
               helloLine(secret) + pingLine("p"));
  helper.closeStdin();
  std::vector<std::string> answers;
  while (auto line = helper.readLine()) answers.push_back(outcome(*line));
  const std::vector<std::string> expected = {"last|false|unauthorized", "short|false|unauthorized",
                                             "early|false|unauthorized", "h|true|", "p|true|"};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(helper.readAllStderr(), "");
  EXPECT_EQ(helper.wait(), 0);
}

}  // namespace
}  // namespace tavu::test
