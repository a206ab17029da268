#include "tests/atspi/helper_test_text.h"

#include <algorithm>

namespace tavu::test {

namespace {

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (point >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(point);
    }
    i += static_cast<std::size_t>(length);
  }
  return out;
}

bool isHigh(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Well-formed UTF-16 (no lone halves) to UTF-8.
std::string toUtf8(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t point = units[i];
    if (isHigh(units[i]) && i + 1 < units.size()) {
      point = 0x10000 + ((point - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    appendUtf8(out, point);
  }
  return out;
}

}  // namespace

int codePoints(std::string_view text) {
  return static_cast<int>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

CursorWindow cursorWindow(std::string_view text, int caret, int radius) {
  const std::u16string units = toUtf16(text);
  const int length = static_cast<int>(units.size());
  int cursor = 0;
  for (int point = 0; point < caret && cursor < length; ++point) cursor += isHigh(units[cursor]) ? 2 : 1;
  int start = std::max(cursor - radius, 0);
  int end = std::min(cursor + radius, length);
  const bool cutStart = start < end && isLow(units[start]);
  const bool cutEnd = start < end && isHigh(units[end - 1]);
  if (cutStart) ++start;
  if (cutEnd) --end;
  CursorWindow window;
  window.text = toUtf8(std::u16string_view(units).substr(start, std::max(end - start, 0)));
  window.cut = cutStart && cutEnd ? WindowCut::kBoth
               : cutStart         ? WindowCut::kStart
               : cutEnd           ? WindowCut::kEnd
                                  : WindowCut::kNone;
  return window;
}

std::string firstDifference(std::string_view actual, std::string_view expected) {
  if (actual == expected) return "";
  auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(a - actual.begin());
  return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
         "; from byte " + std::to_string(at) + " got \"" + std::string(actual.substr(at, 24)) +
         "\", expected \"" + std::string(expected.substr(at, 24)) + "\"";
}

}  // namespace tavu::test
