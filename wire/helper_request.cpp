#include "wire/helper_request.h"

#include <simdjson.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "wire/json_string_in_place.h"

namespace tavu {
namespace {

namespace ondemand = simdjson::ondemand;
using simdjson::SUCCESS;

constexpr std::size_t kKeptParserCapacity = std::size_t{1024} * 1024;
// A text at least this long takes the line's own memory instead of a copy.
constexpr std::size_t kTextTakesLineFrom = std::size_t{64} * 1024;

// Each reader takes one field's value; false rejects the whole line.
bool readString(ondemand::value& value, std::string& out) {
  std::string_view text;
  if (value.get_string().get(text) != SUCCESS) return false;
  out.assign(text);
  return true;
}

bool readInt64(ondemand::value& value, std::int64_t& out) {
  // A number past the signed 64-bit range, a fraction or an exponent form is
  // no integer of ours.
  ondemand::number_type type;
  if (value.get_number_type().get(type) != SUCCESS || type != ondemand::number_type::signed_integer) {
    return false;
  }
  return value.get_int64().get(out) == SUCCESS;
}

bool readBool(ondemand::value& value, bool& out) { return value.get_bool().get(out) == SUCCESS; }

bool readPid(ondemand::value& value, std::int32_t& out) {
  std::int64_t wide = 0;
  if (!readInt64(value, wide)) return false;
  if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(wide);
  return true;
}

bool isNull(ondemand::value& value) {
  ondemand::json_type type;
  if (value.type().get(type) != SUCCESS || type != ondemand::json_type::null) return false;
  bool null = false;
  return value.is_null().get(null) == SUCCESS && null;
}

template <typename T, typename Reader>
bool readOptional(ondemand::value& value, std::optional<T>& out, Reader reader) {
  if (isNull(value)) {
    out.reset();
    return true;
  }
  T parsed{};
  if (!reader(value, parsed)) return false;
  out = std::move(parsed);
  return true;
}

// A value of a key we do not use is still read to its end, so the line is
// rejected unless all of it is valid JSON.
bool skipValidated(ondemand::value value) {
  ondemand::json_type type;
  if (value.type().get(type) != SUCCESS) return false;
  switch (type) {
    case ondemand::json_type::object: {
      ondemand::object object;
      if (value.get_object().get(object) != SUCCESS) return false;
      for (auto field : object) {
        std::string_view key;
        ondemand::value inner;
        if (field.unescaped_key().get(key) != SUCCESS || field.value().get(inner) != SUCCESS) return false;
        if (!skipValidated(inner)) return false;
      }
      return true;
    }
    case ondemand::json_type::array: {
      ondemand::array array;
      if (value.get_array().get(array) != SUCCESS) return false;
      for (auto element : array) {
        ondemand::value inner;
        if (element.get(inner) != SUCCESS || !skipValidated(inner)) return false;
      }
      return true;
    }
    case ondemand::json_type::string: {
      std::string_view text;
      return value.get_string().get(text) == SUCCESS;
    }
    case ondemand::json_type::number: {
      double number;
      return value.get_double().get(number) == SUCCESS;
    }
    case ondemand::json_type::boolean: {
      bool flag;
      return value.get_bool().get(flag) == SUCCESS;
    }
    case ondemand::json_type::null:
      return isNull(value);
  }
  return false;
}

// Where the last "text" value lies in the line, decoded once the whole line
// has been read (the decoding writes over the line).
struct TextPlace {
  bool present = false;
  std::size_t quote = 0;  // the offset of its opening quotation mark
  // Texts that a later "text" key replaced: still checked, as the line must
  // be valid JSON throughout.
  std::vector<std::size_t> replaced;
};

// Applies one key of the object; unknown keys are checked and ignored. A
// repeated key is checked each time and the last one wins.
bool applyField(std::string_view key, ondemand::value& value, HelperRequest& request, unsigned& required,
                TextPlace& text, const char* lineStart) {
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
  if (key == "text") {
    if (text.present) text.replaced.push_back(text.quote);
    if (isNull(value)) {
      text.present = false;
      return true;
    }
    ondemand::json_type type;
    if (value.type().get(type) != SUCCESS || type != ondemand::json_type::string) return false;
    text.present = true;
    text.quote = static_cast<std::size_t>(value.raw_json_token().data() - lineStart);
    // Stepped over unread: its bytes are decoded after the whole line.
    return true;
  }
  if (key == "targetPid") return readOptional(value, request.targetPid, readPid);
  if (key == "activateTarget") return readOptional(value, request.activateTarget, readBool);
  if (key == "preserveClipboard") return readOptional(value, request.preserveClipboard, readBool);
  if (key == "restoreDelayMs") return readOptional(value, request.restoreDelayMs, readInt64);
  if (key == "allowCmdCFallback") return readOptional(value, request.allowCmdCFallback, readBool);
  if (key == "pasteChord") return readOptional(value, request.pasteChord, readString);
  return skipValidated(value);
}

// Reads every field of the line's one object; the text is only located.
bool readFields(ondemand::parser& parser, std::string& line, HelperRequest& request, TextPlace& text) {
  ondemand::document document;
  if (parser.iterate(line.data(), line.size(), line.capacity()).get(document) != SUCCESS) return false;
  ondemand::object object;
  if (document.get_object().get(object) != SUCCESS) return false;
  unsigned required = 0;
  for (auto field : object) {
    std::string_view key;
    ondemand::value value;
    if (field.unescaped_key().get(key) != SUCCESS || field.value().get(value) != SUCCESS) return false;
    // A required key given as null is a value of the wrong type.
    if (!applyField(key, value, request, required, text, line.data())) return false;
  }
  // Anything after the object (another one, stray characters) rejects it:
  // only at the end of the line is there no current location.
  const char* rest = nullptr;
  return required == 7 && document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

// Decodes the text over its place in the line. A long text then takes the
// line's memory, moved to its front, so a megabytes-long paste is held once.
bool takeText(std::string& line, const TextPlace& place, HelperRequest& request) {
  for (std::size_t quote : place.replaced) {
    if (!unescapeJsonStringInPlace(line.data() + quote, line.data() + line.size())) return false;
  }
  if (!place.present) {
    request.text.reset();
    return true;
  }
  char* quote = line.data() + place.quote;
  auto length = unescapeJsonStringInPlace(quote, line.data() + line.size());
  if (!length) return false;
  if (*length < kTextTakesLineFrom) {
    request.text.emplace(quote + 1, *length);
    return true;
  }
  std::memmove(line.data(), quote + 1, *length);
  line.resize(*length);
  request.text.emplace(std::move(line));
  line = std::string();
  return true;
}

}  // namespace

std::optional<HelperRequest> decodeHelperRequestInPlace(std::string& line) {
  // The parser reads a little past the end: give the line that room (lines
  // from the server already have it) and zero it. What the room holds does
  // not change the parse, but bytes never written make every string's
  // unescaping depend on uninitialised memory as memory checkers see it.
  const std::size_t size = line.size();
  line.resize(size + simdjson::SIMDJSON_PADDING);
  line.resize(size);
  // One parser per thread: requests are decoded on the main thread only, and
  // reusing its buffers keeps a request free of allocations after warm-up.
  thread_local ondemand::parser parser;
  HelperRequest request;
  TextPlace text;
  bool decoded = readFields(parser, line, request, text);
  // The parser keeps buffers as large as the largest line it has seen; after
  // a huge one they go, rather than stay for the rest of the session.
  if (parser.capacity() > kKeptParserCapacity) parser = ondemand::parser();
  if (!decoded || !takeText(line, text, request)) return std::nullopt;
  return request;
}

std::optional<HelperRequest> decodeHelperRequest(std::string_view line) {
  std::string copy;
  copy.reserve(line.size() + simdjson::SIMDJSON_PADDING);
  copy.assign(line);
  return decodeHelperRequestInPlace(copy);
}

}  // namespace tavu
