#include "platform/platform.h"

#include <algorithm>

namespace tavu::platform {

void NewPasteboardItem::setDataForType(Bytes data, std::string_view type) {
  auto same = [&](const auto& rep) { return rep.first == type; };
  if (auto it = std::find_if(reps_.begin(), reps_.end(), same); it != reps_.end()) {
    it->second = std::move(data);
    return;
  }
  reps_.emplace_back(std::string(type), std::move(data));
}

void NewPasteboardItem::setStringForType(std::string_view text, std::string_view type) {
  setDataForType(Bytes(text.begin(), text.end()), type);
}

}  // namespace tavu::platform
