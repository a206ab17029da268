#include "paste/pasted_text.h"

#include <memory>
#include <system_error>
#include <utility>

#include "unicode/normalize.h"

namespace tavu {
namespace {

// Below this a thread costs more than it saves: the check runs at a GB/s or so.
constexpr std::size_t kNormalizeAsideFrom = std::size_t{256} * 1024;

// Dictated text is nearly always in NFC already, and then keeps the
// request's own memory.
platform::SharedBytes inNfc(std::string text) {
  if (unicode::isNFC(text)) return platform::SharedBytes(std::move(text));
  return platform::SharedBytes(unicode::toNFC(text));
}

}  // namespace

PastedText::PastedText(std::optional<std::string> requested) {
  if (!requested) return;
  if (requested->size() >= kNormalizeAsideFrom) {
    // Shared with the task rather than moved into it: when no thread can be
    // had, the task is dropped unrun and the text must still be here.
    auto held = std::make_shared<std::string>(std::move(*requested));
    try {
      aside_ = std::async(std::launch::async, [held] { return inNfc(std::move(*held)); });
    } catch (const std::system_error&) {
      text_ = inNfc(std::move(*held));
    }
    return;
  }
  text_ = inNfc(std::move(*requested));
}

const platform::SharedBytes& PastedText::get() {
  if (aside_.valid()) text_ = aside_.get();
  return text_;
}

}  // namespace tavu
