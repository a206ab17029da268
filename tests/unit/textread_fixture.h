// The two text readers on the fake platform: a focused element whose
// attributes a test sets, compact views of responses, the clipboard and the
// calls that were made.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "paste/pasteboard_snapshot.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/pasteboard_text.h"
#include "textread/read_cursor_context.h"
#include "textread/read_selected_text.h"
#include "wire/helper_state.h"
#include "wire/response.h"

namespace tavu::test {

using platform::AXError;

inline constexpr int kFocusedId = 1;

/// One fresh platform and state; tables make one per case.
struct TextReadSession {
  /// Gives the system a focused element with these attributes.
  void focus(std::map<std::string, fake::FakeAttribute> attributes) {
    fake.elements[fake::kSystemWideId]["AXFocusedUIElement"] = {AXError::kSuccess,
                                                                fake::FakeElementId{kFocusedId}};
    fake.elements[kFocusedId] = std::move(attributes);
  }
  /// A focused text field holding `value` with the caret (or selection) given.
  void focusText(const std::string& value, std::optional<platform::AXRange> range) {
    std::map<std::string, fake::FakeAttribute> attributes{
        {"AXRole", {AXError::kSuccess, std::string("AXTextField")}}, {"AXValue", {AXError::kSuccess, value}}};
    if (range) attributes["AXSelectedTextRange"] = {AXError::kSuccess, *range};
    focus(std::move(attributes));
  }

  Response readSelected(bool allowCmdCFallback) {
    Response response = handleReadSelectedTextRequest(fake, state, "r1", allowCmdCFallback, 1);
    expectNothingLeaked();
    return response;
  }
  Response readContext() {
    Response response = handleReadCursorContextRequest(fake, "r1", 1);
    expectNothingLeaked();
    return response;
  }

  void expectNothingLeaked() {
    EXPECT_EQ(fake.liveElements, 0) << "accessibility element not released";
    EXPECT_EQ(fake.liveEvents, 0) << "event source or key event not released";
  }

  /// How many recorded calls start with `prefix`.
  int callsStartingWith(const std::string& prefix) const {
    return static_cast<int>(std::count_if(fake.calls.begin(), fake.calls.end(),
                                          [&](const std::string& call) { return call.starts_with(prefix); }));
  }
  bool touchedPasteboard() const { return callsStartingWith("general.") > 0; }
  bool madeKeyEvents() const {
    return callsStartingWith("createEventSource") + callsStartingWith("postEvent") > 0;
  }

  fake::FakePlatform fake;
  HelperState state;
};

/// For tests that need a single session.
class TextReadTest : public ::testing::Test, public TextReadSession {};

inline std::string stringAt(const Response& response, std::string_view key) {
  const ResponseValue* value = response.find(key);
  if (value == nullptr) return "(absent)";
  if (const auto* text = std::get_if<std::string>(value)) return *text;
  return "(not text)";
}

/// "ok <source>" or the failure code; checks the shape every answer shares.
inline std::string outcomeOf(const Response& response) {
  const ResponseValue* ok = response.find("ok");
  if (ok == nullptr || !std::holds_alternative<bool>(*ok)) return "(malformed)";
  if (std::get<bool>(*ok)) return "ok";
  return stringAt(response, "code");
}

/// The response's keys in order, space-separated.
inline std::string keysOf(const Response& response) {
  std::string keys;
  for (const auto& [key, value] : response.entries()) keys += (keys.empty() ? "" : " ") + key;
  return keys;
}

/// The general pasteboard item by item (" | " between items): plain text in
/// quotes, T and A for the two markers, other types as name=bytes.
inline std::string boardOf(fake::FakePasteboard& board) {
  std::string out = pasteboardText(board);
  return out.empty() ? "(empty)" : out;
}

inline fake::FakePasteboard::Item textItem(const std::string& text) {
  return {{std::string(platform::kPlainTextType), platform::Bytes(text.begin(), text.end())}};
}

}  // namespace tavu::test
