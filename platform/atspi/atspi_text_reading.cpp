#include "platform/atspi/atspi_text_reading.h"

#include <algorithm>
#include <optional>

#include "unicode/utf16_window.h"
#include "unicode/utf8.h"

namespace tavu::platform::atspi {
namespace {

constexpr std::string_view kGeckoFiller = "\xEF\xBB\xBF";  // U+FEFF

bool isLeadByte(unsigned char byte) { return (byte & 0xC0) != 0x80; }

// A four-byte UTF-8 sequence encodes a character above U+FFFF.
bool isAboveBmpLead(unsigned char byte) { return byte >= 0xF0; }

std::int64_t countAboveBmp(std::string_view text) {
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return isAboveBmpLead(static_cast<unsigned char>(c)); });
}

// Drops the first code point.
std::string_view afterFirstCodePoint(std::string_view text) {
  std::size_t next = text.empty() ? 0 : 1;
  while (next < text.size() && !isLeadByte(static_cast<unsigned char>(text[next]))) ++next;
  return text.substr(next);
}

// A call failed in a way that makes every further call to the element fail
// too: the application is gone or does not answer.
bool isFatal(AXError error) {
  return error == AXError::kInvalidUIElement || error == AXError::kCannotComplete;
}

// Chromium's end is short by the characters above U+FFFF in the selection.
// With the caret at the real end, the characters between the reported end
// and the caret are exactly that many: then the caret is the end.
TextSpan chromiumCorrected(const TextQueries& queries, TextSpan span) {
  auto caret = queries.caret();
  if (!caret.ok() || caret.value <= span.end) return span;
  auto selected = queries.text(span.start, caret.value);
  if (!selected.ok()) return span;
  if (countAboveBmp(selected.value) == caret.value - span.end) span.end = caret.value;
  return span;
}

// The first selection, ordered; an empty span when nothing is selected.
Fetched<TextSpan> firstSelection(const TextQueries& queries, TextToolkit toolkit) {
  // GTK 4 fails "selection 0" when there is none, so ask how many first.
  auto count = queries.selectionCount();
  if (count.ok() && count.value <= 0) return {AXError::kSuccess, TextSpan{}};
  if (!count.ok() && isFatal(count.error)) return {count.error, {}};
  auto reported = queries.selection(0);
  if (!reported.ok()) return reported;
  TextSpan span{std::min(reported.value.start, reported.value.end),
                std::max(reported.value.start, reported.value.end)};
  // A selection of nothing but such characters comes from Chromium as empty.
  if (toolkit == TextToolkit::kChromium && span.start >= 0) span = chromiumCorrected(queries, span);
  // Nothing selected: toolkits answer an empty or negative range.
  if (span.start < 0 || span.start >= span.end) return {AXError::kSuccess, TextSpan{}};
  return {AXError::kSuccess, span};
}

Fetched<std::string> fetchText(const TextQueries& queries, int start, int end) {
  if (start >= end) return {AXError::kSuccess, std::string()};
  return queries.text(start, end);
}

// UTF-16 units of the toolkit's text, Gecko's fillers counting nothing.
std::int64_t utf16Units(std::string_view text, TextToolkit toolkit) {
  if (toolkit == TextToolkit::kGecko)
    return static_cast<std::int64_t>(unicode::utf16Length(withoutGeckoFillers(text)));
  return static_cast<std::int64_t>(unicode::utf16Length(text));
}

// Where the first selection starts, else the caret, in the toolkit's
// offsets: nothing when the element reports neither (or a negative caret).
std::optional<int> selectionStartOffset(const TextQueries& queries, TextToolkit toolkit) {
  auto selection = firstSelection(queries, toolkit);
  if (!selection.ok()) return std::nullopt;
  if (selection.value.start != selection.value.end) return selection.value.start;
  auto caret = queries.caret();
  if (!caret.ok() || caret.value < 0) return std::nullopt;
  return caret.value;
}

}  // namespace

TextToolkit textToolkitNamed(std::string_view toolkitName) {
  if (toolkitName == "Gecko") return TextToolkit::kGecko;
  if (toolkitName == "Chromium") return TextToolkit::kChromium;
  return TextToolkit::kOther;
}

std::string withoutGeckoFillers(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    bool aboveBmp = isAboveBmpLead(static_cast<unsigned char>(text[at]));
    std::size_t next = at + 1;
    while (next < text.size() && !isLeadByte(static_cast<unsigned char>(text[next]))) ++next;
    kept.append(text.substr(at, next - at));
    if (aboveBmp && text.substr(next, kGeckoFiller.size()) == kGeckoFiller) next += kGeckoFiller.size();
    at = next;
  }
  return kept;
}

Fetched<std::string> readSelectionText(const TextQueries& queries, TextToolkit toolkit) {
  auto span = firstSelection(queries, toolkit);
  if (!span.ok()) return {span.error, {}};
  if (toolkit != TextToolkit::kGecko || span.value.start == 0) {
    auto text = fetchText(queries, span.value.start, span.value.end);
    if (text.ok() && toolkit == TextToolkit::kGecko) text.value = withoutGeckoFillers(text.value);
    return text;
  }
  // A selection may start on the filler of the character before it: read
  // from that character, so its filler is recognised, then drop it.
  auto text = fetchText(queries, span.value.start - 1, span.value.end);
  if (!text.ok()) return text;
  return {AXError::kSuccess, std::string(afterFirstCodePoint(withoutGeckoFillers(text.value)))};
}

Fetched<std::string> readWholeText(const TextQueries& queries, TextToolkit toolkit) {
  auto count = queries.characterCount();
  if (!count.ok()) return {count.error, {}};
  auto text = fetchText(queries, 0, count.value);
  if (text.ok() && toolkit == TextToolkit::kGecko) text.value = withoutGeckoFillers(text.value);
  return text;
}

Fetched<AXRange> readSelectionRange(const TextQueries& queries, TextToolkit toolkit) {
  auto selection = firstSelection(queries, toolkit);
  if (!selection.ok()) return {selection.error, {}};
  TextSpan span = selection.value;
  if (span.start == span.end) {
    auto caret = queries.caret();
    if (!caret.ok()) return {caret.error, {}};
    if (caret.value < 0) return {AXError::kNoValue, {}};
    span = TextSpan{caret.value, caret.value};
  }
  // Offsets count the toolkit's characters; the text before the end tells
  // how many UTF-16 units they make.
  auto prefix = fetchText(queries, 0, span.end);
  if (!prefix.ok()) return {prefix.error, {}};
  std::int64_t location = utf16Units(unicode::leadingCodePoints(prefix.value, span.start), toolkit);
  return {AXError::kSuccess, AXRange{location, utf16Units(prefix.value, toolkit) - location}};
}

AXTextExcerpt readTextAroundSelection(const TextQueries& queries, TextToolkit toolkit, std::int64_t radius) {
  auto count = queries.characterCount();
  if (!count.ok()) return {count.error, {}, {}};
  const std::optional<int> start = selectionStartOffset(queries, toolkit);
  const std::int64_t anchor = std::clamp<std::int64_t>(start.value_or(count.value), 0, count.value);
  // A character is one or two UTF-16 units, and one or two of Gecko's
  // offsets, so `radius` offsets cover at least `radius` units; the two more
  // on each side cover a Gecko filler at either end.
  const std::int64_t reach = radius + 2;
  std::int64_t from = std::max<std::int64_t>(anchor - reach, 0);
  const std::int64_t to = std::min<std::int64_t>(anchor + reach, count.value);
  // Gecko: a range that starts on the filler of the character before it
  // would keep that filler; starting one earlier lets it be recognised, and
  // that first character is dropped again below.
  const bool dropFirst = toolkit == TextToolkit::kGecko && from > 0;
  if (dropFirst) --from;
  auto fetched = fetchText(queries, static_cast<int>(from), static_cast<int>(to));
  if (!fetched.ok()) return {fetched.error, {}, {}};

  std::string_view piece = fetched.value;
  std::string cleaned, beforeAnchor;
  if (toolkit == TextToolkit::kGecko) {
    cleaned = withoutGeckoFillers(piece);
    beforeAnchor = withoutGeckoFillers(unicode::leadingCodePoints(piece, anchor - from));
    piece = cleaned;
  } else {
    beforeAnchor = std::string(unicode::leadingCodePoints(piece, anchor - from));
  }
  std::int64_t offset = static_cast<std::int64_t>(unicode::utf16Length(beforeAnchor));
  if (dropFirst) {
    std::string_view rest = afterFirstCodePoint(piece);
    offset -= static_cast<std::int64_t>(unicode::utf16Length(piece.substr(0, piece.size() - rest.size())));
    piece = rest;
  }
  AXTextExcerpt excerpt{AXError::kSuccess, std::string(piece), {}};
  if (start) excerpt.selectionStart = offset;
  return excerpt;
}

}  // namespace tavu::platform::atspi
