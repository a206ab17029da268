#include "platform/atspi/atspi_roles.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavu::platform::atspi {

namespace {

constexpr std::string_view kSecureTextField = "AXSecureTextField";
constexpr std::string_view kTextField = "AXTextField";
constexpr std::string_view kTextArea = "AXTextArea";
constexpr std::string_view kGroup = "AXGroup";

// Roles with one fixed name; every role missing here is a group.
constexpr std::array<std::pair<AtspiRole, std::string_view>, 62> kFixedNames{{
    {ATSPI_ROLE_PASSWORD_TEXT, kSecureTextField},
    {ATSPI_ROLE_ENTRY, kTextField},
    {ATSPI_ROLE_EDITBAR, kTextField},
    {ATSPI_ROLE_TERMINAL, kTextArea},
    {ATSPI_ROLE_DOCUMENT_TEXT, kTextArea},
    {ATSPI_ROLE_DOCUMENT_EMAIL, kTextArea},
    {ATSPI_ROLE_CHECK_BOX, "AXCheckBox"},
    {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox"},
    {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton"},
    {ATSPI_ROLE_PAGE_TAB, "AXRadioButton"},
    {ATSPI_ROLE_PUSH_BUTTON, "AXButton"},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton"},
    {ATSPI_ROLE_SLIDER, "AXSlider"},
    {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor"},
    {ATSPI_ROLE_COMBO_BOX, "AXComboBox"},
    {ATSPI_ROLE_LIST, "AXList"},
    {ATSPI_ROLE_LIST_BOX, "AXList"},
    {ATSPI_ROLE_TABLE, "AXTable"},
    {ATSPI_ROLE_TREE_TABLE, "AXTable"},
    {ATSPI_ROLE_TREE, "AXOutline"},
    {ATSPI_ROLE_TABLE_ROW, "AXRow"},
    {ATSPI_ROLE_TREE_ITEM, "AXRow"},
    {ATSPI_ROLE_LIST_ITEM, "AXRow"},
    {ATSPI_ROLE_TABLE_CELL, "AXCell"},
    {ATSPI_ROLE_COLUMN_HEADER, "AXCell"},
    {ATSPI_ROLE_ROW_HEADER, "AXCell"},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXCell"},
    {ATSPI_ROLE_TABLE_ROW_HEADER, "AXCell"},
    {ATSPI_ROLE_MENU, "AXMenu"},
    {ATSPI_ROLE_POPUP_MENU, "AXMenu"},
    {ATSPI_ROLE_MENU_BAR, "AXMenuBar"},
    {ATSPI_ROLE_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem"},
    {ATSPI_ROLE_LABEL, "AXStaticText"},
    {ATSPI_ROLE_STATIC, "AXStaticText"},
    {ATSPI_ROLE_ACCELERATOR_LABEL, "AXStaticText"},
    {ATSPI_ROLE_CAPTION, "AXStaticText"},
    {ATSPI_ROLE_LINK, "AXLink"},
    {ATSPI_ROLE_HEADING, "AXHeading"},
    {ATSPI_ROLE_IMAGE, "AXImage"},
    {ATSPI_ROLE_ICON, "AXImage"},
    {ATSPI_ROLE_DESKTOP_ICON, "AXImage"},
    {ATSPI_ROLE_FRAME, "AXWindow"},
    {ATSPI_ROLE_WINDOW, "AXWindow"},
    {ATSPI_ROLE_DIALOG, "AXWindow"},
    {ATSPI_ROLE_ALERT, "AXWindow"},
    {ATSPI_ROLE_APPLICATION, "AXApplication"},
    {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar"},
    {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea"},
    {ATSPI_ROLE_VIEWPORT, "AXScrollArea"},
    {ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator"},
    {ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator"},
    {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup"},
    {ATSPI_ROLE_TOOL_BAR, "AXToolbar"},
    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup"},
    {ATSPI_ROLE_SEPARATOR, "AXSplitter"},
    {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea"},
    {ATSPI_ROLE_DOCUMENT_FRAME, "AXWebArea"},
    {ATSPI_ROLE_INVALID, "AXUnknown"},
    {ATSPI_ROLE_UNKNOWN, "AXUnknown"},
}};

std::string_view fixedName(AtspiRole role) {
  auto found = std::find_if(kFixedNames.begin(), kFixedNames.end(),
                            [role](const auto& entry) { return entry.first == role; });
  return found == kFixedNames.end() ? kGroup : found->second;
}

// Containers that become text when editable (rich-text editors, contenteditable).
bool isEditableContainer(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_BLOCK_QUOTE:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_TABLE_CELL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string_view axRoleName(AtspiRole role, bool singleLine, bool editable) {
  if (role == ATSPI_ROLE_TEXT || (editable && isEditableContainer(role))) {
    return singleLine ? kTextField : kTextArea;
  }
  return fixedName(role);
}

bool roleNameDependsOnStates(AtspiRole role) { return role == ATSPI_ROLE_TEXT || isEditableContainer(role); }

std::string_view axSubroleName(AtspiRole role) {
  if (isPasswordRole(role)) return kSecureTextField;
  // Terminals read as text areas; the subrole tells the backend which paste
  // shortcut they take.
  if (role == ATSPI_ROLE_TERMINAL) return kTerminalSubrole;
  return {};
}

bool isPasswordRole(AtspiRole role) { return role == ATSPI_ROLE_PASSWORD_TEXT; }

bool isToggleRole(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
      return true;
    default:
      return false;
  }
}

}  // namespace tavu::platform::atspi
