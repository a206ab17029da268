#include "platform/common/written_item.h"

#include <algorithm>
#include <unordered_set>

namespace tavu::platform::common {

Written mergeWritten(Written base, std::vector<NewPasteboardItem> items) {
  std::unordered_set<std::string> types;
  for (const auto& rep : base) types.insert(rep.first);
  for (auto& item : items) {
    for (auto& [type, data] : item.representations()) {
      if (!types.insert(type).second) continue;
      base.emplace_back(type, std::move(data));
    }
  }
  return base;
}

Written withString(Written base, std::string_view text, std::string_view type) {
  SharedBytes bytes = SharedBytes::copyOf(text);
  auto same = [&](const Representation& rep) { return rep.first == type; };
  if (auto it = std::find_if(base.begin(), base.end(), same); it != base.end()) {
    it->second = std::move(bytes);
  } else {
    base.emplace_back(std::string(type), std::move(bytes));
  }
  return base;
}

std::vector<std::string> WrittenItem::types() {
  std::vector<std::string> out;
  for (const auto& rep : *written_) out.push_back(rep.first);
  return out;
}

std::optional<Bytes> WrittenItem::dataForType(std::string_view type) {
  for (const auto& rep : *written_) {
    if (rep.first == type) return rep.second.copy();
  }
  return std::nullopt;
}

}  // namespace tavu::platform::common
