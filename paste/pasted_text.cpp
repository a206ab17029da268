#include "paste/pasted_text.h"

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
    try {
      aside_ = std::async(std::launch::async,
                          [text = std::move(*requested)]() mutable { return inNfc(std::move(text)); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the text is still ours, done here.
    }
  }
  text_ = inNfc(std::move(*requested));
}

const platform::SharedBytes& PastedText::get() {
  if (aside_.valid()) text_ = aside_.get();
  return text_;
}

}  // namespace tavu
