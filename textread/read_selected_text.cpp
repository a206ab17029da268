#include "textread/read_selected_text.h"

#include <optional>
#include <string>
#include <utility>

#include "probes/accessibility_probes.h"
#include "textread/command_c_fallback.h"
#include "textread/text_read_common.h"
#include "unicode/whitespace.h"

namespace tavu {
namespace {

constexpr std::string_view kSelectedTextSwitch = "TAVU_TEST_SELECTED_TEXT";
constexpr std::string_view kCommandCTextSwitch = "TAVU_TEST_CMDC_TEXT";
/// Returned selections are cut to this many user-perceived characters.
constexpr std::size_t kSelectionLimit = 2000;

Response selection(std::int64_t protocolVersion, std::string_view id, std::string_view text,
                   std::string_view source) {
  Response response = baseResponse(protocolVersion, id, true);
  response.set("text", limitToGraphemes(text, kSelectionLimit)).set("source", source);
  return response;
}

Response failure(std::int64_t protocolVersion, std::string_view id, std::string_view code) {
  return textReadFailure(protocolVersion, id, code);
}

// The test selection stands in for accessibility and the clipboard alike:
// nothing of the system is asked on this path.
Response answerFromTestSwitches(platform::Platform& platform, std::string_view id, bool allowCmdCFallback,
                                std::int64_t protocolVersion, const std::string& testSelection) {
  if (!testSelection.empty()) return selection(protocolVersion, id, testSelection, "ax");
  if (allowCmdCFallback) {
    auto copied = platform.environmentValue(kCommandCTextSwitch);
    if (copied && !copied->empty()) return selection(protocolVersion, id, *copied, "cmd_c");
  }
  return failure(protocolVersion, id, "no_selection");
}

// What accessibility offers: a password field (read nothing), or the focused
// element's selection when it is a non-blank string.
struct AccessibilitySelection {
  bool secureField = false;
  std::optional<std::string> text;
};

// The elements are released before this returns.
AccessibilitySelection readAccessibilitySelection(platform::Platform& platform) {
  platform::AXElementRef focused = copyFocusedElement(platform);
  if (!focused) return {};
  if (isElementSecureField(platform, *focused)) return {.secureField = true, .text = std::nullopt};
  auto text = copyStringAttribute(platform, *focused, "AXSelectedText");
  if (!text || unicode::isBlank(*text)) return {};
  return {.secureField = false, .text = std::move(text)};
}

}  // namespace

Response handleReadSelectedTextRequest(platform::Platform& platform, HelperState& state, std::string_view id,
                                       bool allowCmdCFallback, std::int64_t protocolVersion) {
  if (secureInputIsOn(platform)) return failure(protocolVersion, id, "secure_input");
  if (testSwitchIsOn(platform, kSimulateAxOffSwitch)) {
    return failure(protocolVersion, id, "accessibility_missing");
  }
  if (auto testSelection = platform.environmentValue(kSelectedTextSwitch)) {
    return answerFromTestSwitches(platform, id, allowCmdCFallback, protocolVersion, *testSelection);
  }
  if (!platform.isProcessTrusted()) return failure(protocolVersion, id, "accessibility_missing");

  AccessibilitySelection read = readAccessibilitySelection(platform);
  // Never a copy shortcut into a password field.
  if (read.secureField) return failure(protocolVersion, id, "secure_input");
  if (read.text) return selection(protocolVersion, id, *read.text, "ax");
  if (!allowCmdCFallback) return failure(protocolVersion, id, "no_selection");

  auto copied = copySelectionWithCommandC(platform, state);
  if (!copied || unicode::isBlank(*copied)) return failure(protocolVersion, id, "no_selection");
  return selection(protocolVersion, id, *copied, "cmd_c");
}

}  // namespace tavu
