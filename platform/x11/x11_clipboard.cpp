#include "platform/x11/x11_clipboard.h"

#include "platform/common/memory_pasteboard.h"
#include "platform/x11/x11_selection_pasteboard.h"

namespace tavu::platform::x11 {

ClipboardPasteboards makeClipboardPasteboards(const std::string& displayName) {
  ClipboardPasteboards pasteboards;
  std::unique_ptr<SelectionPasteboard> clipboard = openClipboardPasteboard(displayName);
  if (!clipboard) {
    pasteboards.general = std::make_unique<common::MemoryPasteboard>();
  } else {
    SelectionPasteboard* general = clipboard.get();
    pasteboards.general = std::move(clipboard);
    pasteboards.prepareToExit = [general] { general->handOverToClipboardManager(); };
  }
  pasteboards.selection = openSelectionPasteboard(displayName, "PRIMARY");
  pasteboards.makeUnique = [displayName]() -> std::unique_ptr<Pasteboard> {
    if (auto selection = openPrivatePasteboard(displayName)) return selection;
    return std::make_unique<common::MemoryPasteboard>();
  };
  return pasteboards;
}

}  // namespace tavu::platform::x11
