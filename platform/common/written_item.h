// What a backend wrote to a clipboard it serves, shared by the desktop
// backends: the representations in order, each type's bytes held once and
// shared with the items handed out and the transfers serving them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform::common {

/// One representation: a type and its bytes, shared between the pasteboard,
/// its items and its transfers, never copied.
using Representation = std::pair<std::string, SharedBytes>;
using Written = std::vector<Representation>;

/// `items` added to `base`, in order; on a type several carry, the first wins.
Written mergeWritten(Written base, std::vector<NewPasteboardItem> items);
/// `base` with `type` holding `text`: replaced in place, or added last.
Written withString(Written base, std::string_view text, std::string_view type);

/// The item a backend serves itself: answered from its own data.
class WrittenItem : public PasteboardItem {
 public:
  explicit WrittenItem(std::shared_ptr<const Written> written) : written_(std::move(written)) {}
  std::vector<std::string> types() override;
  std::optional<Bytes> dataForType(std::string_view type) override;
  bool isComplete() override { return true; }

 private:
  std::shared_ptr<const Written> written_;
};

}  // namespace tavu::platform::common
