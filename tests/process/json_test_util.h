// Parsing response lines in tests.
#pragma once

#include <simdjson.h>

#include <map>
#include <string>
#include <variant>

namespace tavu::test {

using JsonValue = std::variant<std::string, std::int64_t, bool>;
using JsonObject = std::map<std::string, JsonValue>;

/// Parses one flat JSON object line; fails the parse (returns false) for
/// anything else, nested values included.
inline bool parseFlatObject(const std::string& line, JsonObject& out) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(line);
  simdjson::dom::element root;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) return false;
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS) return false;
  out.clear();
  for (auto field : object) {
    auto v = field.value;
    std::string key(field.key);
    if (v.is_string()) {
      out[key] = std::string(v.get_string().value());
    } else if (v.is_bool()) {
      out[key] = v.get_bool().value();
    } else if (v.is_int64()) {
      out[key] = v.get_int64().value();
    } else {
      return false;
    }
  }
  return true;
}

inline JsonObject parsed(const std::string& line) {
  JsonObject object;
  parseFlatObject(line, object);
  return object;
}

}  // namespace tavu::test
