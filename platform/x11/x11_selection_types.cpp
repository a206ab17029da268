#include "platform/x11/x11_selection_types.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "unicode/utf8.h"

namespace tavu::platform::x11 {
namespace {

constexpr std::string_view kUtf8String = "UTF8_STRING";
constexpr std::string_view kMimeUtf8 = "text/plain;charset=utf-8";
constexpr std::string_view kString = "STRING";
constexpr std::string_view kText = "TEXT";
// Joins target, type and format in a saved type name.
constexpr char kFieldSeparator = '\x1f';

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

std::string_view asText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<ServedTarget> servedTargetsFor(const std::vector<Representation>& item) {
  // Targets the item holds under their own name win over the ones plain text
  // fans out to: a saved STRING comes back as its owner made it.
  std::unordered_set<std::string> own;
  for (const auto& rep : item) {
    if (rep.first != kPlainTextType) own.insert(parseSavedTypeName(rep.first).target);
  }
  std::unordered_set<std::string> added;
  std::vector<ServedTarget> out;
  auto add = [&](std::string_view target, std::string_view type, std::uint8_t format, const SharedBytes& data,
                 TargetEncoding encoding = TargetEncoding::kAsHeld) {
    if (!added.emplace(target).second) return;
    out.push_back({std::string(target), std::string(type), format, data, encoding});
  };
  for (const auto& [name, data] : item) {
    if (name == kPlainTextType) {
      for (auto [target, type] : {std::pair{kUtf8String, kUtf8String}, std::pair{kMimeUtf8, kMimeUtf8},
                                  std::pair{kString, kString}, std::pair{kText, kUtf8String}}) {
        if (own.count(std::string(target)) != 0) continue;
        add(target, type, 8, data, target == kString ? TargetEncoding::kLatin1 : TargetEncoding::kAsHeld);
      }
      continue;
    }
    TargetSpec spec = parseSavedTypeName(name);
    if (!spec.target.empty() && !contains(kSkippedTargets, spec.target)) {
      add(spec.target, spec.type, spec.format, data);
    }
  }
  if (!out.empty()) {
    static const SharedBytes kSecret = SharedBytes::copyOf("secret");
    static const SharedBytes kHidden = SharedBytes::copyOf("1");
    add(kPasswordManagerHint, kPasswordManagerHint, 8, kSecret);
    add(kCopyqHiddenHint, kCopyqHiddenHint, 8, kHidden);
  }
  return out;
}

std::string savedTypeName(const TargetSpec& spec) {
  if (spec.type == spec.target && spec.format == 8) return spec.target;
  return spec.target + kFieldSeparator + spec.type + kFieldSeparator + std::to_string(spec.format);
}

TargetSpec parseSavedTypeName(std::string_view name) {
  std::size_t first = name.find(kFieldSeparator);
  std::size_t second = first == std::string_view::npos ? first : name.find(kFieldSeparator, first + 1);
  if (second == std::string_view::npos) return {std::string(name), std::string(name), 8};
  std::string_view format = name.substr(second + 1);
  std::uint8_t bits = format == "16" ? 16 : format == "32" ? 32 : 8;
  return {std::string(name.substr(0, first)), std::string(name.substr(first + 1, second - first - 1)), bits};
}

bool isDataTarget(std::string_view target) { return !target.empty() && !contains(kSkippedTargets, target); }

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

bool fitsStringTarget(std::string_view text) {
  // Only U+0080..U+00FF fit ISO 8859-1; ASCII runs are skipped in bulk.
  for (std::size_t i = unicode::asciiPrefixLength(text); i < text.size();) {
    const unicode::DecodedChar c = unicode::decodeUtf8(text, i);
    if (!c.valid || c.codePoint > 0xFF) return false;
    i += c.length;
    i += unicode::asciiPrefixLength(text.substr(i));
  }
  return true;
}

std::optional<SharedBytes> utf8ToStringTarget(const SharedBytes& text) {
  const std::string_view s = text.view();
  const std::size_t ascii = unicode::asciiPrefixLength(s);
  if (ascii == s.size()) return text;
  if (!fitsStringTarget(s.substr(ascii))) return std::nullopt;
  Bytes out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(ascii));
  out.reserve(s.size());
  for (std::size_t i = ascii; i < s.size();) {
    const unicode::DecodedChar c = unicode::decodeUtf8(s, i);
    out.push_back(static_cast<std::uint8_t>(c.codePoint));
    i += c.length;
  }
  return SharedBytes(std::move(out));
}

}  // namespace tavu::platform::x11
