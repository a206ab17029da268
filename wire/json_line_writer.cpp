#include "wire/json_line_writer.h"

#include <errno.h>
#include <unistd.h>

#include <charconv>

#include "unicode/utf8.h"

namespace tavu {
namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == 0x7f; }

void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the pending run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!needsEscape(c)) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

bool writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> serializeResponse(const Response& response) {
  std::string out;
  out.reserve(64);
  out += '{';
  bool first = true;
  for (const auto& [key, value] : response.entries()) {
    if (!first) out += ',';
    first = false;
    if (!unicode::isValidUtf8(key)) return std::nullopt;
    appendEscaped(out, key);
    out += ':';
    if (const auto* text = std::get_if<std::string>(&value)) {
      if (!unicode::isValidUtf8(*text)) return std::nullopt;
      appendEscaped(out, *text);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      out += *flag ? "true" : "false";
    } else {
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(value)).ptr;
      out.append(digits, end);
    }
  }
  out += '}';
  return out;
}

void JsonLineWriter::emitTapJson(const Response& response) {
  auto line = serializeResponse(response);
  if (!line) return;
  *line += '\n';
  if (sink_) {
    sink_(*line);
    return;
  }
  if (!writeAll(*line)) closed_.store(true);
}

}  // namespace tavu
