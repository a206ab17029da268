// Conversions that need no desktop: code points to UTF-16 units, roles to names.
#include <gtest/gtest.h>

#include "platform/atspi/atspi_roles.h"
#include "platform/atspi/atspi_text_units.h"

namespace tavu::platform::atspi {
namespace {

TEST(AtspiTextUnits, CountsUtf16UnitsOfLeadingCodePoints) {
  struct Case {
    const char* text;
    std::int64_t codePoints;
    std::int64_t units;
  };
  const Case cases[] = {
      {"", 0, 0},    {"", 3, 0},        {"abc", 0, 0},        {"abc", 2, 2},  {"abc", 9, 3},
      {"ä😀b", 1, 1}, {"ä😀b", 2, 3},     {"ä😀b", 3, 4},        {"😀😀", 1, 2},   {"日本", 2, 2},
      {"🇫🇮", 2, 4},  {"e\u0301", 2, 2}, {"\U0010FFFF", 1, 2}, {"abc", -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16Length(firstCodePoints(c.text, c.codePoints)), c.units) << c.text << " " << c.codePoints;
  }
}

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
  EXPECT_EQ(axSubroleName(ATSPI_ROLE_TEXT), "");
}

}  // namespace
}  // namespace tavu::platform::atspi
