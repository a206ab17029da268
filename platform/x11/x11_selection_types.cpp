#include "platform/x11/x11_selection_types.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tavu::platform::x11 {
namespace {

constexpr std::string_view kUtf8String = "UTF8_STRING";
constexpr std::string_view kMimeUtf8 = "text/plain;charset=utf-8";
constexpr std::string_view kString = "STRING";
constexpr std::string_view kText = "TEXT";

// The targets plain text is read from, best first.
constexpr std::array<std::string_view, 3> kTextReadTargets = {kUtf8String, kMimeUtf8, kString};

// Targets that belong to the selection protocol or name another client's
// server resources: never data worth keeping.
constexpr std::array<std::string_view, 13> kSkippedTargets = {
    "TARGETS",          "MULTIPLE",      "TIMESTAMP", "DELETE",   "INSERT_PROPERTY",
    "INSERT_SELECTION", "SAVE_TARGETS",  "PIXMAP",    "DRAWABLE", "BITMAP",
    "COLORMAP",         "CLIENT_WINDOW", "LENGTH"};

constexpr std::array<std::string_view, 7> kResourceTypes = {"PIXMAP", "DRAWABLE", "BITMAP", "COLORMAP",
                                                            "WINDOW", "CURSOR",   "FONT"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool isTextTarget(std::string_view target) {
  return target == kUtf8String || target == kMimeUtf8 || target == kString || target == kText;
}

// Whether no byte has its high bit set; eight bytes at a time.
bool isAscii(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < size; ++i) {
    if (data[i] & 0x80) return false;
  }
  return true;
}

// Length of the UTF-8 sequence starting at `i`, or 0 when it is malformed.
std::size_t utf8SequenceLength(const Bytes& s, std::size_t i) {
  std::uint8_t c = s[i];
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
  }
  if (n == 2 && c < 0xC2) return 0;                                       // overlong
  if (n == 3 && c == 0xE0 && s[i + 1] < 0xA0) return 0;                   // overlong
  if (n == 3 && c == 0xED && s[i + 1] >= 0xA0) return 0;                  // surrogate
  if (n == 4 && c == 0xF0 && s[i + 1] < 0x90) return 0;                   // overlong
  if (n == 4 && (c > 0xF4 || (c == 0xF4 && s[i + 1] >= 0x90))) return 0;  // > U+10FFFF
  return n;
}

bool isValidUtf8(const Bytes& s) {
  if (isAscii(s.data(), s.size())) return true;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::vector<ServedTarget> servedTargetsFor(const std::vector<Representation>& item) {
  std::vector<ServedTarget> out;
  auto add = [&out](std::string_view target, std::string_view type, TargetEncoding encoding,
                    const SharedBytes& data) {
    auto same = [&](const ServedTarget& t) { return t.target == target; };
    if (std::find_if(out.begin(), out.end(), same) != out.end()) return;
    out.push_back({std::string(target), std::string(type), encoding, data});
  };
  for (const auto& [type, data] : item) {
    if (type == kPlainTextType) {
      add(kUtf8String, kUtf8String, TargetEncoding::kAsStored, data);
      add(kMimeUtf8, kMimeUtf8, TargetEncoding::kAsStored, data);
      add(kString, kString, TargetEncoding::kLatin1, data);
      add(kText, kUtf8String, TargetEncoding::kAsStored, data);
    } else if (!type.empty() && !contains(kSkippedTargets, type)) {
      add(type, type, TargetEncoding::kAsStored, data);
    }
  }
  if (!out.empty()) {
    static const SharedBytes kSecret = std::make_shared<const Bytes>(Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    add(kPasswordManagerHint, kPasswordManagerHint, TargetEncoding::kAsStored, kSecret);
  }
  return out;
}

std::vector<std::string> typesForTargets(const std::vector<std::string>& targets) {
  std::vector<std::string> out;
  bool text = std::any_of(targets.begin(), targets.end(),
                          [](const std::string& t) { return contains(kTextReadTargets, t); });
  for (const auto& target : targets) {
    if (target.empty() || contains(kSkippedTargets, target)) continue;
    std::string type = isTextTarget(target) ? std::string(kPlainTextType) : target;
    if (isTextTarget(target) && !text) continue;  // TEXT alone: encoding unknown
    if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(std::move(type));
  }
  return out;
}

std::vector<std::string> targetsForType(std::string_view type, const std::vector<std::string>& targets) {
  std::vector<std::string> out;
  if (type != kPlainTextType) {
    if (std::find(targets.begin(), targets.end(), type) != targets.end()) out.emplace_back(type);
    return out;
  }
  for (auto candidate : kTextReadTargets) {
    if (std::find(targets.begin(), targets.end(), candidate) != targets.end()) out.emplace_back(candidate);
  }
  return out;
}

bool isResourceType(std::string_view type) { return contains(kResourceTypes, type); }

Bytes stringTargetToUtf8(Bytes data) {
  if (isValidUtf8(data)) return data;
  Bytes out;
  out.reserve(data.size() * 2);
  for (std::uint8_t c : data) {
    if (c < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
      out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

SharedBytes utf8ToStringTarget(const SharedBytes& text) {
  if (!text || isAscii(text->data(), text->size())) return text;
  // Only U+0080..U+00FF (lead bytes C2 and C3) fit ISO 8859-1.
  Bytes out;
  out.reserve(text->size());
  const Bytes& s = *text;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = utf8SequenceLength(s, i);
    if (n == 1) {
      out.push_back(s[i]);
    } else if (n == 2 && s[i] <= 0xC3) {
      out.push_back(static_cast<std::uint8_t>(((s[i] & 0x03) << 6) | (s[i + 1] & 0x3F)));
    } else {
      return text;
    }
    i += n;
  }
  return std::make_shared<const Bytes>(std::move(out));
}

}  // namespace tavu::platform::x11
