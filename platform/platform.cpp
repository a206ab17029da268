#include "platform/platform.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace tavu::platform {

SharedBytes::SharedBytes(Bytes bytes) {
  auto held = std::make_shared<const Bytes>(std::move(bytes));
  data_ = held->data();
  size_ = held->size();
  owner_ = std::move(held);
}

// The string moves to the heap first: a short one keeps its characters inside
// itself, and they must not move after data_ points at them.
SharedBytes::SharedBytes(std::string text) {
  auto held = std::make_shared<const std::string>(std::move(text));
  data_ = reinterpret_cast<const std::uint8_t*>(held->data());
  size_ = held->size();
  owner_ = std::move(held);
}

SharedBytes SharedBytes::copyOf(std::string_view text) { return SharedBytes(std::string(text)); }

void NewPasteboardItem::setSharedDataForType(SharedBytes data, std::string_view type) {
  auto same = [&](const auto& rep) { return rep.first == type; };
  if (auto it = std::find_if(reps_.begin(), reps_.end(), same); it != reps_.end()) {
    it->second = std::move(data);
    return;
  }
  reps_.emplace_back(std::string(type), std::move(data));
}

void NewPasteboardItem::setDataForType(Bytes data, std::string_view type) {
  setSharedDataForType(SharedBytes(std::move(data)), type);
}

void NewPasteboardItem::setStringForType(std::string_view text, std::string_view type) {
  setSharedDataForType(SharedBytes::copyOf(text), type);
}

AXTextExcerpt Platform::copyTextAroundSelection(const AXElement& element, std::int64_t /*radius*/) {
  AXCopyResult value = copyAttributeValue(element, "AXValue");
  if (value.error != AXError::kSuccess) return {value.error, {}, {}};
  auto* text = std::get_if<std::string>(&value.value);
  if (text == nullptr) return {AXError::kNoValue, {}, {}};
  AXTextExcerpt excerpt{AXError::kSuccess, std::move(*text), {}};
  // Only a range that starts at 0 or later places the cursor; its length
  // plays no part.
  AXCopyResult range = copyAttributeValue(element, "AXSelectedTextRange");
  const auto* location = std::get_if<AXRange>(&range.value);
  if (range.error == AXError::kSuccess && location != nullptr && location->location >= 0) {
    excerpt.selectionStart = location->location;
  }
  return excerpt;
}

}  // namespace tavu::platform
