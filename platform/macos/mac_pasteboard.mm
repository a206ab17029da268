#include "platform/macos/mac_pasteboard.h"

#include "platform/macos/mac_strings.h"

namespace tavu::platform::macos {
namespace {

// One item as read (NSPasteboardItem), kept alive for as long as the core
// holds it, so its data is fetched only for the types asked for.
class MacPasteboardItem : public PasteboardItem {
 public:
  explicit MacPasteboardItem(NSPasteboardItem* item) : item_(item) {}

  std::vector<std::string> types() override {
    @autoreleasepool {
      NSArray<NSPasteboardType>* types = item_.types;
      std::vector<std::string> out;
      out.reserve(types.count);
      for (NSUInteger i = 0; i < types.count; ++i) out.push_back(toStdString([types objectAtIndex:i]));
      return out;
    }
  }

  std::optional<Bytes> dataForType(std::string_view type) override {
    @autoreleasepool {
      NSData* data = [item_ dataForType:toNSString(type)];
      if (data == nil) return std::nullopt;
      const auto* bytes = static_cast<const std::uint8_t*>(data.bytes);
      return Bytes(bytes, bytes + data.length);
    }
  }

  // NSPasteboardItem holds what its owner wrote; nothing is fetched lazily
  // from a peer that could stop answering part way.
  bool isComplete() override { return true; }

 private:
  NSPasteboardItem* item_;
};

NSPasteboardItem* toNSPasteboardItem(const NewPasteboardItem& item) {
  NSPasteboardItem* out = [[NSPasteboardItem alloc] init];
  for (const auto& [type, bytes] : item.representations()) {
    [out setData:[NSData dataWithBytes:bytes.data() length:bytes.size()] forType:toNSString(type)];
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::unique_ptr<PasteboardItem>>> MacPasteboard::pasteboardItems() {
  std::lock_guard lock(mutex_);
  @autoreleasepool {
    NSArray<NSPasteboardItem*>* items = board_.pasteboardItems;
    if (items == nil) return std::nullopt;
    std::vector<std::unique_ptr<PasteboardItem>> out;
    out.reserve(items.count);
    for (NSUInteger i = 0; i < items.count; ++i) {
      out.push_back(std::make_unique<MacPasteboardItem>([items objectAtIndex:i]));
    }
    return out;
  }
}

std::int64_t MacPasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(board_.changeCount);
}

void MacPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  [board_ clearContents];
}

void MacPasteboard::writeObjects(std::vector<NewPasteboardItem> items) {
  std::lock_guard lock(mutex_);
  @autoreleasepool {
    NSMutableArray<NSPasteboardItem*>* objects = [NSMutableArray arrayWithCapacity:items.size()];
    for (const NewPasteboardItem& item : items) [objects addObject:toNSPasteboardItem(item)];
    // Not checked: the change count is the only evidence of a write the core uses.
    [board_ writeObjects:objects];
  }
}

bool MacPasteboard::replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                               std::vector<NewPasteboardItem> items) {
  std::lock_guard lock(mutex_);
  @autoreleasepool {
    // Everything is built before the count is read, so the window in which
    // another application's copy could be overwritten is two calls wide;
    // NSPasteboard offers no compare-and-write to close it.
    NSMutableArray<NSPasteboardItem*>* objects = [NSMutableArray arrayWithCapacity:items.size()];
    for (const NewPasteboardItem& item : items) [objects addObject:toNSPasteboardItem(item)];
    if (static_cast<std::int64_t>(board_.changeCount) != expectedChangeCount) return false;
    [board_ clearContents];
    if (objects.count > 0) [board_ writeObjects:objects];
    return true;
  }
}

std::optional<std::string> MacPasteboard::stringForType(std::string_view type) {
  std::lock_guard lock(mutex_);
  @autoreleasepool {
    NSString* text = [board_ stringForType:toNSString(type)];
    if (text == nil) return std::nullopt;
    return toStdString(text);
  }
}

void MacPasteboard::setStringForType(std::string_view text, std::string_view type) {
  std::lock_guard lock(mutex_);
  @autoreleasepool {
    [board_ setString:toNSString(text) forType:toNSString(type)];
  }
}

void MacPasteboard::releaseGlobally() {
  std::lock_guard lock(mutex_);
  [board_ releaseGlobally];
}

std::unique_ptr<MacPasteboard> makeGeneralPasteboard() {
  return std::make_unique<MacPasteboard>(NSPasteboard.generalPasteboard);
}

std::unique_ptr<Pasteboard> makeUniquePasteboard() {
  @autoreleasepool {
    return std::make_unique<MacPasteboard>([NSPasteboard pasteboardWithUniqueName]);
  }
}

}  // namespace tavu::platform::macos
