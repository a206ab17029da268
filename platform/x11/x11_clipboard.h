// The pasteboards of the X11 platform: where the platform gets its general
// pasteboard, its private pasteboards and the clipboard hand-over at exit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace tavu::platform::x11 {

struct ClipboardPasteboards {
  /// The general pasteboard (the CLIPBOARD selection).
  std::unique_ptr<Pasteboard> general;
  /// The PRIMARY selection, or nothing when it cannot be opened.
  std::unique_ptr<Pasteboard> selection;
  /// A new private pasteboard (a selection of a unique name).
  std::function<std::unique_ptr<Pasteboard>()> makeUnique;
  /// Keeps what the general pasteboard holds beyond the process (hands it to
  /// a clipboard manager); called once before exit. May be empty.
  std::function<void()> prepareToExit;
};

/// Makes the platform's pasteboards for a display. They talk to the server
/// through xcb, whose connections never end the process: a lost server makes
/// every call answer at once with nothing, so they need no display-lost hook.
ClipboardPasteboards makeClipboardPasteboards(const std::string& displayName);

}  // namespace tavu::platform::x11
