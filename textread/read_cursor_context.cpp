#include "textread/read_cursor_context.h"

#include <limits>
#include <string>

#include "probes/accessibility_probes.h"
#include "textread/text_read_common.h"
#include "unicode/utf16_window.h"

namespace tavu {
namespace {

constexpr std::string_view kCursorContextSwitch = "TAVU_TEST_CURSOR_CONTEXT";
/// UTF-16 units taken on each side of the cursor.
constexpr std::int64_t kWindowRadius = 800;
/// The test context is cut to this many user-perceived characters.
constexpr std::size_t kTestContextLimit = 1600;

Response context(std::int64_t protocolVersion, std::string_view id, std::string text) {
  Response response = baseResponse(protocolVersion, id, true);
  response.set("text", std::move(text));
  return response;
}

Response failure(std::int64_t protocolVersion, std::string_view id, std::string_view code) {
  return textReadFailure(protocolVersion, id, code);
}

// From the focused element on: its value and the window around its cursor.
Response readFocusedContext(platform::Platform& platform, std::string_view id, std::int64_t protocolVersion) {
  platform::AXElementRef focused = copyFocusedElement(platform);
  if (!focused) return failure(protocolVersion, id, "no_focus");
  if (isElementSecureField(platform, *focused)) return failure(protocolVersion, id, "secure_input");
  // Only the text around the cursor is read where the platform can: its
  // position there is all the window needs.
  platform::AXTextExcerpt excerpt = platform.copyTextAroundSelection(*focused, kWindowRadius);
  if (excerpt.error != platform::AXError::kSuccess || excerpt.text.empty()) {
    return failure(protocolVersion, id, "empty_value");
  }
  // Without a usable range the cursor is the end of the text; the window
  // clamps any cursor to the text's length. Its ends never split a surrogate
  // pair: half a pair cannot be written as UTF-8, so that character is left out.
  const std::int64_t cursor = excerpt.selectionStart.value_or(std::numeric_limits<std::int64_t>::max());
  return context(protocolVersion, id, unicode::utf16CursorWindow(excerpt.text, cursor, kWindowRadius));
}

}  // namespace

Response handleReadCursorContextRequest(platform::Platform& platform, std::string_view id,
                                        std::int64_t protocolVersion) {
  if (secureInputIsOn(platform)) return failure(protocolVersion, id, "secure_input");
  if (testSwitchIsOn(platform, kSimulateAxOffSwitch)) {
    return failure(protocolVersion, id, "accessibility_missing");
  }
  if (auto testContext = platform.environmentValue(kCursorContextSwitch)) {
    return context(protocolVersion, id, limitToGraphemes(*testContext, kTestContextLimit));
  }
  if (!platform.isProcessTrusted()) return failure(protocolVersion, id, "accessibility_missing");
  return readFocusedContext(platform, id, protocolVersion);
}

}  // namespace tavu
