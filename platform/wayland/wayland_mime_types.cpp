#include "platform/wayland/wayland_mime_types.h"

#include <algorithm>
#include <array>

namespace tavu::platform::wayland {
namespace {

// UTF-8 text as programs ask for it, best first: the MIME type Wayland
// toolkits use, then the X11 names XWayland and older programs use. Plain
// "text/plain" has no charset but is UTF-8 in practice on Linux desktops.
constexpr std::array<std::string_view, 5> kTextMimeTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                            "text/plain", "STRING", "TEXT"};

bool isTextMimeType(std::string_view mimeType) {
  return std::find(kTextMimeTypes.begin(), kTextMimeTypes.end(), mimeType) != kTextMimeTypes.end();
}

bool hasType(const std::vector<Representation>& reps, std::string_view type) {
  return std::any_of(reps.begin(), reps.end(), [&](const Representation& rep) { return rep.first == type; });
}

}  // namespace

std::vector<Representation> offersFor(const std::vector<Representation>& written) {
  std::vector<Representation> out;
  auto add = [&out](std::string_view type, const SharedBytes& data) {
    if (!type.empty() && !hasType(out, type)) out.emplace_back(std::string(type), data);
  };
  for (const auto& [type, data] : written) {
    if (type != kPlainTextType) {
      add(type, data);
      continue;
    }
    for (std::string_view alias : kTextMimeTypes) {
      // An alias the writer gave bytes of its own keeps them.
      if (!hasType(written, alias)) add(alias, data);
    }
  }
  if (!out.empty()) {
    static const SharedBytes kSecret = SharedBytes::copyOf("secret");
    add(kPasswordManagerHint, kSecret);
  }
  return out;
}

std::vector<std::string> typesForMimeTypes(const std::vector<std::string>& mimeTypes) {
  std::vector<std::string> out;
  for (const std::string& mimeType : mimeTypes) {
    if (mimeType.empty() || std::find(out.begin(), out.end(), mimeType) != out.end()) continue;
    if (isTextMimeType(mimeType) && std::find(out.begin(), out.end(), kPlainTextType) == out.end()) {
      out.emplace_back(kPlainTextType);
    }
    out.push_back(mimeType);
  }
  return out;
}

std::vector<std::string> mimeTypesForType(std::string_view type, const std::vector<std::string>& mimeTypes) {
  std::vector<std::string> out;
  auto offered = [&](std::string_view mimeType) {
    return std::find(mimeTypes.begin(), mimeTypes.end(), mimeType) != mimeTypes.end();
  };
  if (type != kPlainTextType) {
    if (offered(type)) out.emplace_back(type);
    return out;
  }
  for (std::string_view candidate : kTextMimeTypes) {
    if (offered(candidate)) out.emplace_back(candidate);
  }
  return out;
}

}  // namespace tavu::platform::wayland
