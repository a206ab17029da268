#include "platform/atspi/atspi_attributes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/atspi/atspi_context.h"
#include "platform/atspi/atspi_queries.h"
#include "platform/atspi/atspi_roles.h"
#include "platform/atspi/atspi_text_reading.h"

namespace tavu::platform::atspi {

namespace {

AttributeOutcome failure(AXError error) { return {error, {}}; }

template <typename T>
AttributeOutcome success(T value) {
  return {AXError::kSuccess, std::move(value)};
}

// The Text interface's calls on `element`, each bounded like every call.
TextQueries textQueries(AppHealth& health, AtspiAccessible* element, AtspiText* text) {
  TextQueries queries;
  queries.selectionCount = [&health, element, text] {
    return fetch<int>(health, element, [&](GError** error) -> std::optional<int> {
      return atspi_text_get_n_selections(text, error);
    });
  };
  queries.selection = [&health, element, text](int index) {
    return fetch<TextSpan>(health, element, [&](GError** error) -> std::optional<TextSpan> {
      RangePtr range(atspi_text_get_selection(text, index, error));
      if (!range) return std::nullopt;
      return TextSpan{range->start_offset, range->end_offset};
    });
  };
  queries.caret = [&health, element, text] {
    return fetch<int>(health, element, [&](GError** error) -> std::optional<int> {
      return atspi_text_get_caret_offset(text, error);
    });
  };
  queries.characterCount = [&health, element, text] {
    return fetch<int>(health, element, [&](GError** error) -> std::optional<int> {
      int characters = atspi_text_get_character_count(text, error);
      if (characters < 0) return std::nullopt;
      return characters;
    });
  };
  queries.text = [&health, element, text](int start, int end) {
    return fetch<std::string>(health, element, [&](GError** error) -> std::optional<std::string> {
      return takeString(atspi_text_get_text(text, start, end, error));
    });
  };
  return queries;
}

// The toolkit decides how offsets are counted; an application that does not
// say counts as an ordinary one.
TextToolkit fetchToolkit(AppHealth& health, AtspiAccessible* element) {
  auto name = fetch<std::string>(health, element, [&](GError** error) -> std::optional<std::string> {
    return takeString(atspi_accessible_get_toolkit_name(element, error));
  });
  return name.ok() ? textToolkitNamed(name.value) : TextToolkit::kOther;
}

// The role, refusing password fields: their text is never read.
Fetched<AtspiRole> fetchReadableRole(AppHealth& health, AtspiAccessible* element) {
  auto role = fetchRole(health, element);
  if (role.ok() && isPasswordRole(role.value)) return {AXError::kNoValue, role.value};
  return role;
}

AttributeOutcome readRole(AppHealth& health, AtspiAccessible* element) {
  auto role = fetchRole(health, element);
  if (!role.ok()) return failure(role.error);
  if (!roleNameDependsOnStates(role.value)) return success(std::string(axRoleName(role.value, false, false)));
  auto states = fetchStates(health, element);
  if (!states.ok()) return failure(states.error);
  return success(std::string(axRoleName(role.value, hasState(states.value, ATSPI_STATE_SINGLE_LINE),
                                        hasState(states.value, ATSPI_STATE_EDITABLE))));
}

AttributeOutcome readSubrole(AppHealth& health, AtspiAccessible* element) {
  auto role = fetchRole(health, element);
  if (!role.ok()) return failure(role.error);
  std::string_view subrole = axSubroleName(role.value);
  if (subrole.empty()) return failure(AXError::kNoValue);
  return success(std::string(subrole));
}

AttributeOutcome readSelectedText(AppHealth& health, AtspiAccessible* element) {
  auto role = fetchReadableRole(health, element);
  if (!role.ok()) return failure(role.error);
  auto text = fetchTextInterface(health, element);
  if (!text.ok()) return failure(text.error);
  auto selected =
      readSelectionText(textQueries(health, element, text.value.get()), fetchToolkit(health, element));
  if (!selected.ok()) return failure(selected.error);
  return success(std::move(selected.value));
}

// A toggle's CHECKED state as a number: 0, 1, or 2 when mixed.
AttributeOutcome readToggleValue(AppHealth& health, AtspiAccessible* element) {
  auto states = fetchStates(health, element);
  if (!states.ok()) return failure(states.error);
  if (hasState(states.value, ATSPI_STATE_INDETERMINATE)) return success(AXNumber{2});
  return success(AXNumber{hasState(states.value, ATSPI_STATE_CHECKED) ? 1.0 : 0.0});
}

AttributeOutcome readNumericValue(AppHealth& health, AtspiAccessible* element) {
  auto value = fetchValueInterface(health, element);
  if (value.error == AXError::kAttributeUnsupported) return failure(AXError::kNoValue);
  if (!value.ok()) return failure(value.error);
  auto current = fetch<double>(health, element, [&](GError** error) -> std::optional<double> {
    return atspi_value_get_current_value(value.value.get(), error);
  });
  if (!current.ok()) return failure(current.error);
  return success(AXNumber{current.value});
}

AttributeOutcome readValue(AppHealth& health, AtspiAccessible* element) {
  auto role = fetchReadableRole(health, element);
  if (!role.ok()) return failure(role.error);
  auto text = fetchTextInterface(health, element);
  if (text.ok()) {
    auto whole = readWholeText(textQueries(health, element, text.value.get()), fetchToolkit(health, element));
    if (!whole.ok()) return failure(whole.error);
    return success(std::move(whole.value));
  }
  if (text.error != AXError::kAttributeUnsupported) return failure(text.error);
  if (isToggleRole(role.value)) return readToggleValue(health, element);
  return readNumericValue(health, element);
}

AttributeOutcome readSelectedTextRange(AppHealth& health, AtspiAccessible* element) {
  auto role = fetchReadableRole(health, element);
  if (!role.ok()) return failure(role.error);
  auto text = fetchTextInterface(health, element);
  if (!text.ok()) return failure(text.error);
  auto range =
      readSelectionRange(textQueries(health, element, text.value.get()), fetchToolkit(health, element));
  if (!range.ok()) return failure(range.error);
  return success(range.value);
}

using Reader = AttributeOutcome (*)(AppHealth&, AtspiAccessible*);

constexpr std::array<std::pair<std::string_view, Reader>, 5> kReaders{{
    {"AXRole", readRole},
    {"AXSubrole", readSubrole},
    {"AXSelectedText", readSelectedText},
    {"AXValue", readValue},
    {"AXSelectedTextRange", readSelectedTextRange},
}};

AttributeOutcome readSystemWideAttribute(AtspiContext& context, std::string_view attribute,
                                         std::chrono::steady_clock::time_point deadline) {
  if (attribute != "AXFocusedUIElement") return failure(AXError::kAttributeUnsupported);
  auto focused = context.focus().focusedElement(deadline);
  if (!focused.ok()) return failure(focused.error);
  return success(std::move(focused.value));
}

}  // namespace

AttributeOutcome readAttribute(AtspiContext& context, AtspiAccessible* element, std::string_view attribute,
                               std::chrono::steady_clock::time_point deadline) {
  if (element == nullptr) return readSystemWideAttribute(context, attribute, deadline);
  auto reader = std::find_if(kReaders.begin(), kReaders.end(),
                             [attribute](const auto& entry) { return entry.first == attribute; });
  if (reader == kReaders.end()) return failure(AXError::kAttributeUnsupported);
  return reader->second(context.health(), element);
}

AXTextExcerpt readTextAround(AtspiContext& context, AtspiAccessible* element, std::int64_t radius) {
  if (element == nullptr) return {AXError::kAttributeUnsupported, {}, {}};
  AppHealth& health = context.health();
  auto role = fetchReadableRole(health, element);
  if (!role.ok()) return {role.error, {}, {}};
  auto text = fetchTextInterface(health, element);
  if (!text.ok()) return {text.error, {}, {}};
  return readTextAroundSelection(textQueries(health, element, text.value.get()),
                                 fetchToolkit(health, element), radius);
}

}  // namespace tavu::platform::atspi
