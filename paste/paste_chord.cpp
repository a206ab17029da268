#include "paste/paste_chord.h"

#include "paste/synthetic_shortcut.h"

namespace tavu {
namespace {

constexpr std::uint16_t kVirtualKeyV = 9;
// The Help key of Apple keyboards sits where Insert is, and has its code.
constexpr std::uint16_t kVirtualKeyInsert = 0x72;

}  // namespace

std::optional<PasteChord> pasteChordNamed(const std::optional<std::string>& name) {
  if (!name || *name == "auto") return PasteChord::kAuto;
  if (*name == "control-v") return PasteChord::kControlV;
  if (*name == "control-shift-v") return PasteChord::kControlShiftV;
  if (*name == "shift-insert") return PasteChord::kShiftInsert;
  return std::nullopt;
}

PasteChord pasteChordFor(platform::FocusedWindowKind kind) {
  switch (kind) {
    case platform::FocusedWindowKind::kTerminal:
      return PasteChord::kControlShiftV;
    case platform::FocusedWindowKind::kSelectionTerminal:
      return PasteChord::kShiftInsert;
    case platform::FocusedWindowKind::kStandard:
      break;
  }
  return PasteChord::kControlV;
}

bool pastesSelectionBuffer(PasteChord chord) { return chord == PasteChord::kShiftInsert; }

bool postPasteChord(platform::Platform& platform, PasteChord chord) {
  switch (chord) {
    case PasteChord::kControlV:
      return postShortcut(platform, kVirtualKeyV, platform::kFlagCommand);
    case PasteChord::kControlShiftV:
      return postShortcut(platform, kVirtualKeyV, platform::kFlagCommand | platform::kFlagShift);
    case PasteChord::kShiftInsert:
      return postShortcut(platform, kVirtualKeyInsert, platform::kFlagShift);
    case PasteChord::kAuto:
      break;
  }
  return false;
}

CopyMethod copyMethodFor(platform::FocusedWindowKind kind) {
  switch (kind) {
    case platform::FocusedWindowKind::kTerminal:
      return CopyMethod::kControlShiftC;
    case platform::FocusedWindowKind::kSelectionTerminal:
      return CopyMethod::kReadSelectionBuffer;
    case platform::FocusedWindowKind::kStandard:
      break;
  }
  return CopyMethod::kControlC;
}

}  // namespace tavu
