#include "tests/atspi/helper_client.h"

#include <cstdlib>
#include <map>
#include <variant>

namespace tavu::test {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

HelperClient::HelperClient() {
  const std::string secret = makeSecret();
  const char* display = std::getenv("DISPLAY");
  std::map<std::string, std::string> env{{"TAVU_PLATFORM", "x11"},
                                         {"DISPLAY", display != nullptr ? display : ""},
                                         {"TAVU_HELPER_SECRET", secret}};
  process_ = std::make_unique<HelperProcess>(std::vector<std::string>{"--stdio"}, std::move(env));
  auto hello = request("hello", "\"secret\":\"" + secret + "\"");
  ready_ = hello && boolField(*hello, "ok") == true;
}

std::optional<JsonObject> HelperClient::request(std::string_view op, std::string_view fields,
                                                std::chrono::milliseconds deadline) {
  // Built by appends: GCC 12 at -O3 gives a false -Wrestrict on a literal
  // plus a temporary string, which fails the Release build.
  std::string id = "r";
  id += std::to_string(++nextId_);
  std::string line = R"({"v":1,"id":")";
  line += id;
  line += R"(","op":")";
  line.append(op);
  line += '"';
  if (!fields.empty()) {
    line += ',';
    line.append(fields);
  }
  line += "}\n";
  process_->write(line);
  const Clock::time_point end = Clock::now() + deadline;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto answer = process_->readLine(left);
    if (!answer) return std::nullopt;
    lastLine_ = *answer;
    JsonObject response;
    if (!parseFlatObject(*answer, response)) return std::nullopt;
    if (stringField(response, "id") == id) return response;
  }
}

HelperClient::Ending HelperClient::finish() {
  process_->closeStdin();
  Ending ending;
  ending.stderrText = process_->readAllStderr();
  ending.status = process_->wait();
  return ending;
}

std::string stringField(const JsonObject& response, const std::string& key) {
  auto found = response.find(key);
  if (found == response.end()) return "(absent)";
  const auto* text = std::get_if<std::string>(&found->second);
  return text != nullptr ? *text : "(not a string)";
}

std::optional<bool> boolField(const JsonObject& response, const std::string& key) {
  auto found = response.find(key);
  if (found == response.end()) return std::nullopt;
  const auto* flag = std::get_if<bool>(&found->second);
  if (flag == nullptr) return std::nullopt;
  return *flag;
}

std::optional<std::int64_t> intField(const JsonObject& response, const std::string& key) {
  auto found = response.find(key);
  if (found == response.end()) return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (number == nullptr) return std::nullopt;
  return *number;
}

}  // namespace tavu::test
