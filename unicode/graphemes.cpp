#include "unicode/graphemes.h"

#include <utf8proc.h>

#include "unicode/utf8.h"

namespace tavu::unicode {

namespace {

// Walks the text one character at a time and stops at the start of cluster
// number `limit + 1`. Between two ASCII characters there is always a
// boundary except inside CR LF, so ASCII runs never reach utf8proc; its
// stateful rules (flags, emoji ZWJ sequences) only see the characters around
// non-ASCII text. A reset state (0) makes utf8proc derive the state from the
// previous character, which is exact after an ASCII character.
class ClusterWalker {
 public:
  ClusterWalker(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

  std::size_t prefixLength() {
    while (pos_ < text_.size()) {
      if (prevIsAscii_ && !walkAsciiRun()) return pos_;
      if (pos_ >= text_.size()) break;
      if (!walkOne()) return pos_;
    }
    return text_.size();
  }

 private:
  // Counts a cluster starting at pos_; false when that would exceed the limit.
  bool startCluster() {
    if (clusters_ == limit_) return false;
    ++clusters_;
    return true;
  }

  // Only entered after an ASCII character, so state_ is already reset.
  bool walkAsciiRun() {
    while (pos_ < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[pos_]);
      if (b >= 0x80) return true;
      if (!(b == '\n' && prev_ == '\r') && !startCluster()) return false;
      prev_ = b;
      ++pos_;
    }
    return true;
  }

  bool walkOne() {
    const DecodedChar c = decodeUtf8(text_, pos_);
    const bool boundary =
        pos_ == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev_),
                                                      static_cast<utf8proc_int32_t>(c.codePoint), &state_);
    if (boundary && !startCluster()) return false;
    prev_ = c.codePoint;
    prevIsAscii_ = c.codePoint < 0x80;
    if (prevIsAscii_) state_ = 0;
    pos_ += c.length;
    return true;
  }

  std::string_view text_;
  std::size_t limit_;
  std::size_t pos_ = 0;
  std::size_t clusters_ = 0;
  char32_t prev_ = 0;
  bool prevIsAscii_ = true;  // at the start, ASCII takes the fast path (a boundary anyway)
  utf8proc_int32_t state_ = 0;
};

}  // namespace

std::size_t graphemePrefixLength(std::string_view text, std::size_t maxClusters) {
  return ClusterWalker(text, maxClusters).prefixLength();
}

std::string truncateGraphemes(std::string_view text, std::size_t maxClusters) {
  return std::string(text.substr(0, graphemePrefixLength(text, maxClusters)));
}

}  // namespace tavu::unicode
