#include "platform/common/memory_pasteboard.h"

namespace tavu::platform::common {
namespace {

// A read handle on one stored item.
class MemoryItem : public PasteboardItem {
 public:
  explicit MemoryItem(std::shared_ptr<const MemoryPasteboard::StoredItem> item) : item_(std::move(item)) {}
  std::vector<std::string> types() override {
    std::vector<std::string> out;
    out.reserve(item_->size());
    for (const auto& rep : *item_) out.push_back(rep.first);
    return out;
  }
  std::optional<Bytes> dataForType(std::string_view type) override {
    for (const auto& rep : *item_) {
      if (rep.first == type) return rep.second.copy();
    }
    return std::nullopt;
  }
  bool isComplete() override { return true; }

 private:
  std::shared_ptr<const MemoryPasteboard::StoredItem> item_;
};

}  // namespace

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> MemoryPasteboard::pasteboardItems() {
  std::lock_guard lock(mutex_);
  std::vector<std::unique_ptr<PasteboardItem>> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(std::make_unique<MemoryItem>(item));
  return out;
}

bool MemoryPasteboard::replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                                  std::vector<NewPasteboardItem> items) {
  if (changeCount() != expectedChangeCount) return false;
  clearContents();
  if (!items.empty()) writeObjects(std::move(items));
  return true;
}

std::int64_t MemoryPasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  return changeCount_;
}

void MemoryPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  items_.clear();
  ++changeCount_;
}

void MemoryPasteboard::writeObjects(std::vector<NewPasteboardItem> items) {
  std::lock_guard lock(mutex_);
  for (auto& item : items) {
    items_.push_back(std::make_shared<const StoredItem>(std::move(item.representations())));
  }
}

std::optional<std::string> MemoryPasteboard::stringForType(std::string_view type) {
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) {
    for (const auto& rep : *item) {
      if (rep.first == type) return std::string(rep.second.view());
    }
  }
  return std::nullopt;
}

void MemoryPasteboard::setStringForType(std::string_view text, std::string_view type) {
  std::lock_guard lock(mutex_);
  NewPasteboardItem item;
  if (!items_.empty()) {
    for (const auto& rep : *items_.front()) item.setSharedDataForType(rep.second, rep.first);
  }
  item.setStringForType(text, type);
  auto stored = std::make_shared<const StoredItem>(std::move(item.representations()));
  if (items_.empty()) {
    items_.push_back(std::move(stored));
  } else {
    items_.front() = std::move(stored);
  }
}

void MemoryPasteboard::releaseGlobally() {
  std::lock_guard lock(mutex_);
  items_.clear();
}

std::vector<MemoryPasteboard::Item> MemoryPasteboard::contents() {
  std::lock_guard lock(mutex_);
  std::vector<Item> out;
  for (const auto& item : items_) {
    Item& copy = out.emplace_back();
    for (const auto& [type, data] : *item) copy.emplace_back(type, data.copy());
  }
  return out;
}

}  // namespace tavu::platform::common
