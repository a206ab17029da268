// The request record and its strict decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavu {

/// The protocol version: every request's "v" and every response's "v".
inline constexpr std::int64_t kProtocolVersion = 1;

/// One decoded request line. Optional fields keep their absence; each
/// operation applies its own defaults.
struct HelperRequest {
  std::int64_t v = 0;
  std::string id;
  std::string op;
  std::optional<std::string> secret;
  std::optional<std::string> text;
  std::optional<std::int32_t> targetPid;
  std::optional<bool> activateTarget;
  std::optional<bool> preserveClipboard;
  std::optional<std::int64_t> restoreDelayMs;
  std::optional<bool> allowCmdCFallback;
  /// `paste`: the shortcut that pastes in the target, by name; absent or
  /// "auto" lets the helper choose from the focused window.
  std::optional<std::string> pasteChord;

  bool operator==(const HelperRequest&) const = default;
};

/// Decodes one line (valid UTF-8, without its terminator). The whole line must
/// be exactly one JSON object; required fields present with their exact JSON
/// type; optional fields absent, null, or of their exact type; integers
/// integral and within their field's width. Anything else gives nothing.
std::optional<HelperRequest> decodeHelperRequest(std::string_view line);

/// The same, decoding `line` where it lies: its bytes are overwritten, and a
/// long text takes the line's memory (leaving `line` empty), so a huge paste
/// is never copied on its way in.
std::optional<HelperRequest> decodeHelperRequestInPlace(std::string& line);

}  // namespace tavu
