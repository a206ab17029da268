// A process-local pasteboard held in memory, with a change count: the
// headless backend's general and private pasteboards, and the fake's base.
#pragma once

#include <memory>
#include <mutex>

#include "platform/platform.h"

namespace tavu::platform::common {

class MemoryPasteboard : public Pasteboard {
 public:
  /// One item's representations, as tests see them.
  using Item = std::vector<std::pair<std::string, Bytes>>;

  std::optional<std::vector<std::unique_ptr<PasteboardItem>>> pasteboardItems() override;
  std::int64_t changeCount() override;
  void clearContents() override;
  void writeObjects(std::vector<NewPasteboardItem> items) override;
  /// Through the (virtual) changeCount, clearContents and writeObjects: one
  /// process alone writes here, so nothing can come between them.
  bool replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                  std::vector<NewPasteboardItem> items) override;
  std::optional<std::string> stringForType(std::string_view type) override;
  void setStringForType(std::string_view text, std::string_view type) override;
  void releaseGlobally() override;

  /// The items as stored now (copies), for tests and benchmarks.
  std::vector<Item> contents();

  /// One item as held: its bytes are shared with the writer.
  using StoredItem = std::vector<std::pair<std::string, SharedBytes>>;

 private:
  std::mutex mutex_;
  // Items share their storage with the PasteboardItem handles already given
  // out, so a reader never copies more than the bytes it asks for.
  std::vector<std::shared_ptr<const StoredItem>> items_;
  std::int64_t changeCount_ = 0;
};

}  // namespace tavu::platform::common
