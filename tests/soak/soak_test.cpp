// One helper through a million mixed requests, sent as fast as it takes them:
// every answer is checked against its request, and the helper's memory must
// stay flat once warmed up. Long, so it runs only with TAVU_SOAK_TESTS=1;
// TAVU_SOAK_REQUESTS sets another count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/process/helper_process.h"
#include "tests/process/json_test_util.h"

namespace tavu::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kDefaultRequests = 1'000'000;
constexpr std::int64_t kAllowedGrowthKb = 512;

const std::string kAccessibilityMessage =
    "Accessibility permission not granted \u2014 please enable HeyTavu in System Settings \u2192 Privacy & "
    "Security \u2192 Accessibility.";
// What the text-reading switches stand for: a selection with a grapheme of
// several code points, and a context longer than the 800 + 800 units served.
const std::string kSelection = "h\u00e9llo \U0001F468\u200D\U0001F469\u200D\U0001F467 w\u00f6rld";
const std::string kContext(2000, 'c');
const std::string kContextServed(1600, 'c');

struct SoakRequest {
  std::string line;  // with its terminator
  bool answered = true;
  JsonObject expected;
};

JsonObject base(const std::string& id, bool ok) { return {{"v", std::int64_t{1}}, {"id", id}, {"ok", ok}}; }

JsonObject failed(const std::string& id, const std::string& key, const std::string& code) {
  JsonObject object = base(id, false);
  object[key] = code;
  return object;
}

std::string request(const std::string& id, const std::string& op, const std::string& extra = "") {
  return R"({"v":1,"id":")" + id + R"(","op":")" + op + "\"" + extra + "}\n";
}

// Paste texts of many lengths, some to be composed into NFC.
std::string pasteText(std::size_t i) {
  switch (i % 3) {
    case 0:
      return std::string(i % 700, 'a');
    case 1:
      return "Cafe\\u0301 " + std::to_string(i);
    default:
      return "\\ud83d\\ude00 \\u00e9t\\u00e9 " + std::string(i % 50, ' ');
  }
}

// The i-th request and the answer it must get; the kinds are interleaved
// irregularly, so no two runs of the same kind line up.
SoakRequest soakRequest(std::size_t i) {
  const std::string id = "s" + std::to_string(i);
  const std::size_t kind = (i * 2654435761u >> 7) % 16;
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: {
      JsonObject ok = base(id, true);
      ok["axTrusted"] = false;
      return {request(id, "ping"), true, ok};
    }
    case 4: {
      JsonObject ok = base(id, true);
      ok.insert({{"name", std::string()},
                 {"bundleId", std::string()},
                 {"pid", std::int64_t{0}},
                 {"secureInput", false},
                 {"axTrusted", false}});
      return {request(id, "frontmost"), true, ok};
    }
    case 5:
    case 6: {
      JsonObject copied = failed(id, "code", "accessibility_missing");
      copied["error"] = kAccessibilityMessage;
      copied["copiedOnly"] = true;
      return {request(id, "paste", R"(,"text":")" + pasteText(i) + R"(","targetPid":1,"restoreDelayMs":0)"),
              true, copied};
    }
    case 7: {
      JsonObject ok = base(id, true);
      ok["text"] = kSelection;
      ok["source"] = std::string("ax");
      return {request(id, "read-selected-text", i % 2 ? R"(,"allowCmdCFallback":true)" : ""), true, ok};
    }
    case 8: {
      JsonObject ok = base(id, true);
      ok["text"] = kContextServed;
      return {request(id, "read-cursor-context"), true, ok};
    }
    case 9:
      return {"{oops " + id + "\n", true, failed("", "error", "invalid_json")};
    case 10:
      return {request(id, "Ping"), true, failed(id, "error", "unknown_op")};
    case 11: {
      const std::string shapes[] = {
          R"({"v":"1","id":")" + id + R"(","op":"ping"})",
          "[" + std::to_string(i) + "]",
          R"({"v":1,"id":")" + id + R"(","op":"paste","targetPid":"1"})",
          R"({"v":1,"id":")" + id + R"(","op":"ping")",
      };
      return {shapes[i % 4] + "\n", true, failed("", "error", "invalid_json")};
    }
    case 12:
      if (i % 2) return {"\n", false, {}};
      return {"  \r\n", true, failed("", "error", "invalid_json")};
    case 13:
      return {R"({"v":2,"id":")" + id +
                  R"(","op":"ping"})"
                  "\n",
              true, failed(id, "error", "unsupported_version")};
    case 14: {
      JsonObject ok = base(id + "\xEF\xBF\xBD", true);
      ok["axTrusted"] = false;
      return {request(id + "\xFF", "ping"), true, ok};
    }
    default: {
      JsonObject ok = base("\u00e9" + id, true);
      ok["axTrusted"] = false;
      std::string line = request("\\u00e9" + id, "ping");
      line.insert(line.size() - 1, "\r");
      return {line, true, ok};
    }
  }
}

std::size_t requestCount() {
  const char* value = std::getenv("TAVU_SOAK_REQUESTS");
  return value != nullptr ? std::strtoull(value, nullptr, 10) : kDefaultRequests;
}

TEST(Soak, MillionMixedRequestsThroughOneHelper) {
  const char* enabled = std::getenv("TAVU_SOAK_TESTS");
  if (enabled == nullptr || std::string(enabled) != "1")
    GTEST_SKIP() << "set TAVU_SOAK_TESTS=1 to run the soak";
  const std::size_t count = requestCount();
  const std::size_t warmUp = count / 10;
  const std::string secret = makeSecret();
  HelperProcess helper({"--stdio"}, {{"TAVU_HELPER_SECRET", secret},
                                     {"TAVU_TEST_SELECTED_TEXT", kSelection},
                                     {"TAVU_TEST_CURSOR_CONTEXT", kContext}});
  helper.write(R"({"v":1,"id":"h","op":"hello","secret":")" + secret + "\"}\n");
  ASSERT_TRUE(helper.readLine(60s));

  const auto start = Clock::now();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::string batch;
    for (std::size_t i = 0; i < count && !stop.load(); ++i) {
      batch += soakRequest(i).line;
      if (batch.size() >= 32 * 1024) {
        helper.write(batch);
        batch.clear();
      }
    }
    helper.write(batch);
  });

  std::size_t mismatches = 0;
  std::optional<std::int64_t> warmRss, peakRss;
  for (std::size_t i = 0; i < count && mismatches < 10; ++i) {
    if (i == warmUp) warmRss = statusKilobytes(helper.pid(), "VmRSS");
    if (i % 50'000 == 0) {
      auto rss = statusKilobytes(helper.pid(), "VmRSS");
      if (rss && (!peakRss || *rss > *peakRss)) peakRss = rss;
    }
    SoakRequest sent = soakRequest(i);
    if (!sent.answered) continue;
    auto line = helper.readLine(60s);
    if (!line) {
      ADD_FAILURE() << "no answer to request " << i << ": " << sent.line;
      mismatches = 10;
      break;
    }
    JsonObject answer;
    if (!parseFlatObject(*line, answer) || answer != sent.expected) {
      ADD_FAILURE() << "request " << i << ": " << sent.line << "answered: " << *line;
      ++mismatches;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  auto endRss = statusKilobytes(helper.pid(), "VmRSS");
  if (mismatches > 0) {
    // The writer stops once the helper is gone and its writes fail.
    stop.store(true);
    helper.closeStdout();
    helper.wait(10s);
  }
  writer.join();
  ASSERT_EQ(mismatches, 0u);

  std::printf(
      "soak: %zu requests in %.2f s, %.0f requests/s; helper RSS %lld kB after warm-up (%zu), %lld kB at "
      "the end, %lld kB at most sampled\n",
      count, seconds, static_cast<double>(count) / seconds, static_cast<long long>(warmRss.value_or(-1)),
      warmUp, static_cast<long long>(endRss.value_or(-1)), static_cast<long long>(peakRss.value_or(-1)));
  ASSERT_TRUE(warmRss && endRss);
  // Under a launcher such as valgrind the figure is the launcher's own.
  if (launcher().empty()) {
    EXPECT_LE(*endRss - *warmRss, kAllowedGrowthKb);
  }

  helper.closeStdin();
  EXPECT_EQ(helper.wait(120s), 0);
  EXPECT_EQ(helper.readAllStderr(), "");
}

}  // namespace
}  // namespace tavu::test
