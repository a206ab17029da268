#include "wire/helper_request.h"

#include <simdjson.h>

#include <limits>

namespace tavu {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::size_t kKeptParserCapacity = std::size_t{1024} * 1024;

// Each reader takes one field's value; false rejects the whole line.
bool readString(element value, std::string& out) {
  if (value.type() != element_type::STRING) return false;
  out = std::string(value.get_string().value_unsafe());
  return true;
}

bool readInt64(element value, std::int64_t& out) {
  // A number past the signed 64-bit range parses as unsigned or as a double;
  // a fraction or exponent form is a double too. Both are rejected.
  if (value.type() != element_type::INT64) return false;
  out = value.get_int64().value_unsafe();
  return true;
}

bool readBool(element value, bool& out) {
  if (value.type() != element_type::BOOL) return false;
  out = value.get_bool().value_unsafe();
  return true;
}

template <typename T, typename Reader>
bool readOptional(element value, std::optional<T>& out, Reader reader) {
  if (value.type() == element_type::NULL_VALUE) {
    out.reset();
    return true;
  }
  T parsed{};
  if (!reader(value, parsed)) return false;
  out = std::move(parsed);
  return true;
}

bool readPid(element value, std::int32_t& out) {
  std::int64_t wide = 0;
  if (!readInt64(value, wide)) return false;
  if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(wide);
  return true;
}

// Applies one key of the object; unknown keys are ignored. A repeated key is
// checked each time and the last one wins.
bool applyField(std::string_view key, element value, HelperRequest& request, unsigned& required) {
  if (key == "v") {
    required |= 1;
    return readInt64(value, request.v);
  }
  if (key == "id") {
    required |= 2;
    return readString(value, request.id);
  }
  if (key == "op") {
    required |= 4;
    return readString(value, request.op);
  }
  if (key == "secret") return readOptional(value, request.secret, readString);
  if (key == "text") return readOptional(value, request.text, readString);
  if (key == "targetPid") return readOptional(value, request.targetPid, readPid);
  if (key == "activateTarget") return readOptional(value, request.activateTarget, readBool);
  if (key == "preserveClipboard") return readOptional(value, request.preserveClipboard, readBool);
  if (key == "restoreDelayMs") return readOptional(value, request.restoreDelayMs, readInt64);
  if (key == "allowCmdCFallback") return readOptional(value, request.allowCmdCFallback, readBool);
  if (key == "pasteChord") return readOptional(value, request.pasteChord, readString);
  return true;
}

// The line is parsed where it lies when its string has room for the parser's
// padding past the end (as a long line from LineReader has), else copied.
std::optional<HelperRequest> decodeWith(simdjson::dom::parser& parser, const std::string& line) {
  element root;
  if (parser.parse(line).get(root) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;

  HelperRequest request;
  unsigned required = 0;
  for (auto field : object) {
    // A required key given as null is a value of the wrong type.
    if (!applyField(field.key, field.value, request, required)) return std::nullopt;
  }
  if (required != 7) return std::nullopt;
  return request;
}

}  // namespace

std::optional<HelperRequest> decodeHelperRequest(const std::string& line) {
  // One parser per thread: requests are decoded on the main thread only, and
  // reusing its buffers keeps a request free of allocations after warm-up.
  thread_local simdjson::dom::parser parser;
  auto request = decodeWith(parser, line);
  // The parser keeps buffers as large as the largest line it has seen; after
  // a huge one they go, rather than stay for the rest of the session.
  if (parser.capacity() > kKeptParserCapacity) parser = simdjson::dom::parser();
  return request;
}

}  // namespace tavu
