#include "tests/atspi/atspi_test_support.h"

#include <chrono>
#include <thread>
#include <variant>

namespace tavu::test {

AXElementRef focusedElement(AtspiAccessibility& ax) {
  AXElementRef systemWide = ax.createSystemWideElement();
  AXCopyResult result = ax.copyAttributeValue(*systemWide, "AXFocusedUIElement");
  auto* element = std::get_if<AXElementRef>(&result.value);
  if (result.error != platform::AXError::kSuccess || element == nullptr) return nullptr;
  return std::move(*element);
}

std::optional<std::string> stringAttribute(AtspiAccessibility& ax, const AXElement& element,
                                           std::string_view attribute) {
  AXCopyResult result = ax.copyAttributeValue(element, attribute);
  auto* text = std::get_if<std::string>(&result.value);
  if (result.error != platform::AXError::kSuccess || text == nullptr) return std::nullopt;
  return *text;
}

std::string focusedRole(AtspiAccessibility& ax) {
  AXElementRef focused = focusedElement(ax);
  if (!focused) return "";
  return stringAttribute(ax, *focused, "AXRole").value_or("<no role>");
}

std::string describe(const AXCopyResult& result) {
  std::string out = "error " + std::to_string(static_cast<int>(result.error));
  if (auto* text = std::get_if<std::string>(&result.value)) out += ", string \"" + *text + "\"";
  if (auto* range = std::get_if<platform::AXRange>(&result.value)) {
    out += ", range {" + std::to_string(range->location) + ", " + std::to_string(range->length) + "}";
  }
  if (auto* number = std::get_if<platform::AXNumber>(&result.value)) {
    out += ", number " + std::to_string(number->value);
  }
  if (std::holds_alternative<AXElementRef>(result.value)) out += ", element";
  return out;
}

bool eventually(const std::function<bool()>& condition) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tavu::test
