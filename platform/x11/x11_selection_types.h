// How pasteboard types map onto X selection targets, both ways. Pure data
// work, no X calls, so the rules can be tested without a display.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/written_item.h"
#include "platform/platform.h"

namespace tavu::platform::x11 {

/// One representation we hold: a pasteboard type and its bytes, shared with
/// the serving thread and with the items handed out, never copied.
using common::Representation;

/// How the bytes a target serves come from the data it holds.
enum class TargetEncoding {
  kAsHeld,
  /// UTF-8 text served as ISO 8859-1, and only when every character fits;
  /// worked out when a requestor first asks, not when written.
  kLatin1,
};

/// One target we answer for, with the property type and format its reply
/// carries.
struct ServedTarget {
  std::string target;
  std::string type;
  std::uint8_t format = 8;
  SharedBytes data;
  TargetEncoding encoding = TargetEncoding::kAsHeld;
};

/// A target as another owner answered it: its name, the reply's property
/// type and format.
struct TargetSpec {
  std::string target;
  std::string type;
  std::uint8_t format = 8;
  bool operator==(const TargetSpec&) const = default;
};

/// The hint Linux clipboard managers honour to keep an entry out of history
/// (Klipper; CopyQ from 7.1), with the data "secret".
inline constexpr std::string_view kPasswordManagerHint = "x-kde-passwordManagerHint";
/// CopyQ's own mark for data it must not store or show, with the data "1":
/// the only one CopyQ before 7.1 (Debian 12 ships 6.4) honours.
inline constexpr std::string_view kCopyqHiddenHint = "application/x-copyq-hidden";

/// The targets to serve for one item, in its order: plain text fans out to
/// UTF8_STRING, text/plain;charset=utf-8, STRING (encoded kLatin1) and TEXT,
/// all sharing the text's bytes, except for targets the item holds under
/// their own name; other types are saved type names (savedTypeName) and come back as
/// the owner served them; the clipboard-history hints are added. Empty for no
/// item.
std::vector<ServedTarget> servedTargetsFor(const std::vector<Representation>& item);

/// The pasteboard type under which a target of another owner is saved: its
/// name when the reply's property type is the target itself and its format
/// 8, else target, type and format joined by U+001F, which no target name
/// holds. Saving both keeps a restored target byte-exact with its own type
/// and format.
std::string savedTypeName(const TargetSpec& spec);
/// The target, type and format a pasteboard type stands for; a plain name is
/// a target of format 8 typed as itself.
TargetSpec parseSavedTypeName(std::string_view name);

/// Whether a target another owner lists holds data worth saving: not a
/// protocol target (TARGETS, MULTIPLE, ...), not another client's server
/// resource (PIXMAP, ...).
bool isDataTarget(std::string_view target);

/// The targets to try, best first, for one pasteboard type of an owner that
/// offers `targets`.
std::vector<std::string> targetsForType(std::string_view type, const std::vector<std::string>& targets);

/// Whether a reply of this property type holds ids of another client's server
/// resources (meaningless once copied).
bool isResourceType(std::string_view type);

/// STRING data as UTF-8: kept when it already is valid UTF-8 (what most
/// programs put there), else read as ISO 8859-1.
Bytes stringTargetToUtf8(Bytes data);

/// Whether UTF-8 text can be STRING data: valid, and every character in
/// ISO 8859-1. Stops at the first that is not.
bool fitsStringTarget(std::string_view text);
/// UTF-8 text as STRING data, ISO 8859-1; nothing when a character does not
/// fit (or the text is not UTF-8). Returns `text` itself, shared, when it is
/// ASCII.
std::optional<SharedBytes> utf8ToStringTarget(const SharedBytes& text);

}  // namespace tavu::platform::x11
