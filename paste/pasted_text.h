// The text a paste puts on the clipboard: the request's text in NFC, held
// from then on as shared bytes that the clipboard serves without a copy.
#pragma once

#include <future>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tavu {

class PastedText {
 public:
  /// Starts putting `requested` (absent: the empty text) in NFC. A long text
  /// is done on a thread of its own while the paste goes on to read the
  /// user's clipboard: both take time in proportion to their size, and the
  /// read mostly waits on the clipboard's owner.
  explicit PastedText(std::optional<std::string> requested);
  PastedText(const PastedText&) = delete;
  PastedText& operator=(const PastedText&) = delete;
  /// A paste that ends early (refused) still waits for its thread here.
  ~PastedText() = default;

  /// The text in NFC; the first call may wait for the thread.
  const platform::SharedBytes& get();

 private:
  std::future<platform::SharedBytes> aside_;
  platform::SharedBytes text_;
};

}  // namespace tavu
