// Role names need no desktop.
#include "platform/atspi/atspi_roles.h"

#include <gtest/gtest.h>

namespace tavu::platform::atspi {
namespace {

TEST(AtspiRoles, NamesRolesTheMacOsWay) {
  struct Case {
    AtspiRole role;
    bool singleLine;
    bool editable;
    const char* name;
  };
  const Case cases[] = {
      {ATSPI_ROLE_PASSWORD_TEXT, true, true, "AXSecureTextField"},
      {ATSPI_ROLE_TEXT, true, true, "AXTextField"},
      {ATSPI_ROLE_TEXT, false, true, "AXTextArea"},
      {ATSPI_ROLE_TEXT, false, false, "AXTextArea"},
      {ATSPI_ROLE_ENTRY, true, true, "AXTextField"},
      {ATSPI_ROLE_PARAGRAPH, false, true, "AXTextArea"},
      {ATSPI_ROLE_DOCUMENT_WEB, false, true, "AXTextArea"},
      {ATSPI_ROLE_DOCUMENT_WEB, false, false, "AXWebArea"},
      {ATSPI_ROLE_PARAGRAPH, false, false, "AXGroup"},
      {ATSPI_ROLE_CHECK_BOX, false, false, "AXCheckBox"},
      {ATSPI_ROLE_SLIDER, false, false, "AXSlider"},
      {ATSPI_ROLE_PUSH_BUTTON, false, false, "AXButton"},
      {ATSPI_ROLE_FRAME, false, false, "AXWindow"},
      {ATSPI_ROLE_FILLER, false, false, "AXGroup"},
      {ATSPI_ROLE_UNKNOWN, false, false, "AXUnknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(axRoleName(c.role, c.singleLine, c.editable), c.name) << c.role;
  }
  EXPECT_EQ(axSubroleName(ATSPI_ROLE_PASSWORD_TEXT), "AXSecureTextField");
  EXPECT_EQ(axSubroleName(ATSPI_ROLE_TERMINAL), "AXTerminal");
  EXPECT_EQ(axSubroleName(ATSPI_ROLE_TEXT), "");
}

}  // namespace
}  // namespace tavu::platform::atspi
