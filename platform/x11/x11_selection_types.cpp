#include "platform/x11/x11_selection_types.h"

#include <algorithm>
#include <array>

#include "unicode/utf8.h"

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

std::string_view asText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isAscii(const Bytes& bytes) { return unicode::asciiPrefixLength(asText(bytes)) == bytes.size(); }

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
    static const SharedBytes kHidden = std::make_shared<const Bytes>(Bytes{'1'});
    add(kPasswordManagerHint, kPasswordManagerHint, TargetEncoding::kAsStored, kSecret);
    add(kCopyqHiddenHint, kCopyqHiddenHint, TargetEncoding::kAsStored, kHidden);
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
  if (unicode::isValidUtf8(asText(data))) return data;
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
  if (!text || isAscii(*text)) return text;
  // Only U+0080..U+00FF fit ISO 8859-1.
  Bytes out;
  out.reserve(text->size());
  const std::string_view s = asText(*text);
  for (std::size_t i = 0; i < s.size();) {
    const unicode::DecodedChar c = unicode::decodeUtf8(s, i);
    if (!c.valid || c.codePoint > 0xFF) return text;
    out.push_back(static_cast<std::uint8_t>(c.codePoint));
    i += c.length;
  }
  return std::make_shared<const Bytes>(std::move(out));
}

}  // namespace tavu::platform::x11
