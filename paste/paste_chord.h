// Which shortcut pastes, and which copies, in the window that has focus.
//
// Terminals take the plain shortcuts as input for the program running in
// them (Control-V inserts the next key literally, Control-C interrupts), so
// they get their own: the shortcut with Shift, or, for terminals that paste
// only the selection buffer, Shift+Insert with the text on that buffer too.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace tavu {

enum class PasteChord {
  /// Chosen from the kind of window that has focus.
  kAuto,
  /// The platform's paste shortcut: Control-V (Command-V on macOS).
  kControlV,
  /// The terminal paste shortcut: Control+Shift+V.
  kControlShiftV,
  /// Shift+Insert, which pastes the selection buffer in X11 terminals: the
  /// text goes on the selection buffer as well as on the clipboard.
  kShiftInsert,
};

/// The chord a request names in "pasteChord": "auto" (also when absent),
/// "control-v", "control-shift-v" or "shift-insert". Nothing for any other
/// value.
std::optional<PasteChord> pasteChordNamed(const std::optional<std::string>& name);

/// The chord that pastes the clipboard in a kind of window.
PasteChord pasteChordFor(platform::FocusedWindowKind kind);

/// Whether the chord pastes the selection buffer rather than the clipboard.
bool pastesSelectionBuffer(PasteChord chord);

/// Posts the chord (key down, 12 ms, key up) with exactly its modifiers.
/// kAuto posts nothing. False, with nothing posted, when the key events
/// cannot be made.
bool postPasteChord(platform::Platform& platform, PasteChord chord);

/// How the copy fallback takes the selection from a kind of window.
enum class CopyMethod {
  /// The platform's copy shortcut: Control-C (Command-C on macOS).
  kControlC,
  /// The terminal copy shortcut: Control+Shift+C.
  kControlShiftC,
  /// No shortcut: selecting text copied it to the selection buffer, which is
  /// read when the focused window owns it.
  kReadSelectionBuffer,
};

CopyMethod copyMethodFor(platform::FocusedWindowKind kind);

}  // namespace tavu
