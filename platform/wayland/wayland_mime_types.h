// How pasteboard types map onto the MIME types of a Wayland selection, both
// ways. Pure data work, no Wayland calls, so the rules are testable alone.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/written_item.h"
#include "platform/platform.h"

namespace tavu::platform::wayland {

/// One representation: a type (pasteboard type or MIME type) and its bytes,
/// shared between the pasteboard, its items and the transfers serving them.
using common::Representation;

/// The hint Linux clipboard managers honour to keep an entry out of history.
inline constexpr std::string_view kPasswordManagerHint = "x-kde-passwordManagerHint";

/// What to offer for the representations written together: plain text fans
/// out to the UTF-8 text MIME types other programs ask for, other types pass
/// through as MIME types (the marker types included) and the password-manager
/// hint is added. A MIME type given explicitly keeps its own bytes over a
/// text alias; on a repeated type the first wins. Empty for nothing written.
std::vector<Representation> offersFor(const std::vector<Representation>& written);

/// The pasteboard types of a selection offering `mimeTypes`, in its order:
/// kPlainTextType where the first UTF-8 text type stands, then every MIME
/// type itself, so each can be saved with its exact bytes.
std::vector<std::string> typesForMimeTypes(const std::vector<std::string>& mimeTypes);

/// The MIME types to ask for, best first, for one pasteboard type of a
/// selection offering `mimeTypes`.
std::vector<std::string> mimeTypesForType(std::string_view type, const std::vector<std::string>& mimeTypes);

}  // namespace tavu::platform::wayland
