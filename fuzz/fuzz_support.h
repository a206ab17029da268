// What the fuzz targets share: a failed property aborts with a message, and
// the check that a written line is one flat JSON object on one line.
#pragma once

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavu::fuzz {

using JsonValue = std::variant<std::string, std::int64_t, bool>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

/// Aborts when a property does not hold, so libFuzzer keeps the input.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

/// A line as written to the peer: valid UTF-8, one line feed and only at the
/// end, a JSON object of text, integer and boolean members with no key twice.
inline JsonObject requireJsonLine(std::string_view line) {
  require(!line.empty() && line.back() == '\n', "a line ends in a line feed");
  line.remove_suffix(1);
  require(line.find('\n') == std::string_view::npos, "a line holds one line feed only");
  require(simdjson::validate_utf8(line.data(), line.size()), "a line is valid UTF-8");
  simdjson::dom::parser parser;
  simdjson::padded_string padded(line);
  simdjson::dom::object object;
  require(parser.parse(padded).get_object().get(object) == simdjson::SUCCESS, "a line is a JSON object");
  JsonObject out;
  std::size_t members = 0;
  for (auto field : object) {
    ++members;
    auto value = field.value;
    std::string key(field.key);
    if (value.is_string()) {
      out[key] = std::string(value.get_string().value());
    } else if (value.is_bool()) {
      out[key] = value.get_bool().value();
    } else {
      std::int64_t number = 0;
      require(value.get_int64().get(number) == simdjson::SUCCESS, "a member is text, integer or boolean");
      out[key] = number;
    }
  }
  require(out.size() == members, "no key is written twice");
  return out;
}

template <typename T>
const T* member(const JsonObject& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : std::get_if<T>(&it->second);
}

/// An in-memory file that stands for a standard input: each run rewrites it
/// and rewinds, so the reader sees exactly this input and then its end.
class InputFile {
 public:
  InputFile() : fd_(::memfd_create("fuzz-input", 0)) { require(fd_ >= 0, "memfd_create"); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { ::close(fd_); }

  int fd() const { return fd_; }
  void fill(std::string_view bytes) {
    require(::ftruncate(fd_, 0) == 0, "ftruncate");
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      require(n > 0, "pwrite");
      done += static_cast<std::size_t>(n);
    }
    require(::lseek(fd_, 0, SEEK_SET) == 0, "lseek");
  }

 private:
  int fd_;
};

/// The lines a reader of standard input delivers: split at line feeds, one
/// carriage return before a line feed dropped, a last line without a line
/// feed kept when it is not empty.
inline std::vector<std::string_view> splitInputLines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (!input.empty()) {
    std::size_t lf = input.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(input);
      break;
    }
    std::string_view line = input.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    input.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace tavu::fuzz
