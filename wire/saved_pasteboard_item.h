// One saved pasteboard item, as a plain value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tavu {

struct SavedPasteboardItem {
  /// (type identifier, bytes) pairs in the order the item listed its types.
  std::vector<std::pair<std::string, platform::Bytes>> representations;

  bool operator==(const SavedPasteboardItem&) const = default;
};

/// A snapshot: the items in pasteboard order; empty means nothing to save.
using PasteboardSnapshot = std::vector<SavedPasteboardItem>;

}  // namespace tavu
