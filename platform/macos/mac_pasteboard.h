// NSPasteboard behind the seam's Pasteboard, one call for one call.
#pragma once

#import <AppKit/AppKit.h>

#include <memory>
#include <mutex>

#include "platform/platform.h"

namespace tavu::platform::macos {

class MacPasteboard : public Pasteboard {
 public:
  explicit MacPasteboard(NSPasteboard* board) : board_(board) {}

  std::optional<std::vector<std::unique_ptr<PasteboardItem>>> pasteboardItems() override;
  std::int64_t changeCount() override;
  void clearContents() override;
  void writeObjects(std::vector<NewPasteboardItem> items) override;
  bool replaceContentsIfUnchanged(std::int64_t expectedChangeCount,
                                  std::vector<NewPasteboardItem> items) override;
  std::optional<std::string> stringForType(std::string_view type) override;
  void setStringForType(std::string_view text, std::string_view type) override;
  void releaseGlobally() override;

 private:
  // The delayed restore writes from a background queue while the main thread
  // may read: calls on one pasteboard object are taken one at a time.
  std::mutex mutex_;
  NSPasteboard* board_;
};

/// The general pasteboard, and a new uniquely named one.
std::unique_ptr<MacPasteboard> makeGeneralPasteboard();
std::unique_ptr<Pasteboard> makeUniquePasteboard();

}  // namespace tavu::platform::macos
