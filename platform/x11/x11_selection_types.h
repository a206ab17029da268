// How pasteboard types map onto X selection targets, both ways. Pure data
// work, no X calls, so the rules can be tested without a display.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tavu::platform::x11 {

/// One representation we hold: a pasteboard type and its bytes, shared with
/// the serving thread and with the items handed out, never copied.
using SharedBytes = std::shared_ptr<const Bytes>;
using Representation = std::pair<std::string, SharedBytes>;

/// How a target's bytes go out: as stored, or the UTF-8 text recoded for
/// STRING (ISO 8859-1 where the text allows it).
enum class TargetEncoding { kAsStored, kLatin1 };

/// One target we answer for, with the property type its reply carries.
struct ServedTarget {
  std::string target;
  std::string type;
  TargetEncoding encoding = TargetEncoding::kAsStored;
  SharedBytes data;
};

/// The hint Linux clipboard managers honour to keep an entry out of history
/// (Klipper; CopyQ from 7.1), with the data "secret".
inline constexpr std::string_view kPasswordManagerHint = "x-kde-passwordManagerHint";
/// CopyQ's own mark for data it must not store or show, with the data "1":
/// the only one CopyQ before 7.1 (Debian 12 ships 6.4) honours.
inline constexpr std::string_view kCopyqHiddenHint = "application/x-copyq-hidden";

/// The targets to serve for one item: plain text fans out to UTF8_STRING,
/// text/plain;charset=utf-8, STRING and TEXT, other types pass through as
/// target names, and the clipboard-history hints are added. Empty for no item.
std::vector<ServedTarget> servedTargetsFor(const std::vector<Representation>& item);

/// The pasteboard types for the targets another owner offers, in its order:
/// the UTF-8 text targets fold into kPlainTextType, protocol targets and
/// server resources are left out, the rest pass through.
std::vector<std::string> typesForTargets(const std::vector<std::string>& targets);

/// The targets to try, best first, for one pasteboard type of an owner that
/// offers `targets`.
std::vector<std::string> targetsForType(std::string_view type, const std::vector<std::string>& targets);

/// Whether a reply of this property type holds ids of another client's server
/// resources (meaningless once copied).
bool isResourceType(std::string_view type);

/// STRING data as UTF-8: kept when it already is valid UTF-8 (what most
/// programs put there), else read as ISO 8859-1.
Bytes stringTargetToUtf8(Bytes data);

/// UTF-8 text as STRING data: ISO 8859-1 when every character fits, else the
/// UTF-8 bytes unchanged. Returns `text` itself when it is plain ASCII.
SharedBytes utf8ToStringTarget(const SharedBytes& text);

}  // namespace tavu::platform::x11
