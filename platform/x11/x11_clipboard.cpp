#include "platform/x11/x11_clipboard.h"

#include "platform/common/memory_pasteboard.h"

namespace tavu::platform::x11 {

// TODO(clipboard): the selection-backed pasteboards replace this body:
// `general` = the CLIPBOARD SelectionPasteboard, `makeUnique` = a private
// selection, `prepareToExit` = its handOverToClipboardManager(). Until then
// the pasteboards are process-local memory, as in the headless backend.
ClipboardPasteboards makeClipboardPasteboards(const std::string&, const std::function<void()>&) {
  ClipboardPasteboards pasteboards;
  pasteboards.general = std::make_unique<common::MemoryPasteboard>();
  pasteboards.makeUnique = [] { return std::make_unique<common::MemoryPasteboard>(); };
  return pasteboards;
}

}  // namespace tavu::platform::x11
