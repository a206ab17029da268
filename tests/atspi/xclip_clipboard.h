// The CLIPBOARD selection as another X client sees it, through xclip: set by
// an xclip owner, read target by target.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavu::test {

/// The targets an owner offers and the bytes of each data target.
struct ClipboardContents {
  std::vector<std::string> targets;
  std::map<std::string, std::string> data;
};

/// Whether xclip is installed.
bool haveXclip();

/// Makes a new xclip process the owner, offering `bytes` under `target`, and
/// waits until the clipboard shows it.
bool setClipboard(std::string_view target, std::string_view bytes);

/// The targets and the bytes of every target but the protocol's own
/// (TARGETS, TIMESTAMP, MULTIPLE); nothing when there is no owner or it does
/// not answer within a few seconds.
std::optional<ClipboardContents> readClipboard();

/// Failure text when `after` lost or changed any data target of `before`, or
/// offers a target beyond the markers and plain-text names that a restore
/// adds; "" when it holds the same data.
std::string compareRestored(const ClipboardContents& before, const ClipboardContents& after);

}  // namespace tavu::test
