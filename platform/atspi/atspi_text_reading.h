// Reading a text element's selection, caret and text the way each toolkit
// reports them.
//
// The libatspi calls sit behind plain functions (TextQueries), so that each
// toolkit's offsets can be reproduced exactly without a desktop:
//  - GTK 4 has no "selection 0" when nothing is selected (the call fails):
//    the number of selections is asked first, and none means the caret.
//  - Gecko (Firefox, Thunderbird) counts offsets in UTF-16 units: it puts a
//    U+FEFF after every character above U+FFFF as a stand-in for the second
//    half of the pair. Those fillers are taken out of every text read.
//  - Chromium reports a selection's end short by the number of characters
//    above U+FFFF inside the selection. When the caret sits at the real end
//    (a selection made forwards), the caret proves it and the end is moved
//    there; a selection made backwards keeps the short end (no call tells
//    the real end apart from a shorter selection).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/atspi/atspi_app_health.h"
#include "platform/platform.h"

namespace tavu::platform::atspi {

enum class TextToolkit { kOther, kGecko, kChromium };

/// The toolkit of an application by its AT-SPI toolkit name ("Gecko",
/// "Chromium"; anything else is kOther).
TextToolkit textToolkitNamed(std::string_view toolkitName);

/// Offsets as the toolkit reports them, start and end in either order.
struct TextSpan {
  int start = 0;
  int end = 0;
};

/// The Text interface's calls on one element, failures as AXError codes.
struct TextQueries {
  std::function<Fetched<int>()> selectionCount;
  std::function<Fetched<TextSpan>(int index)> selection;
  std::function<Fetched<int>()> caret;
  std::function<Fetched<int>()> characterCount;
  std::function<Fetched<std::string>(int start, int end)> text;
};

/// The first selection's text; "" when nothing is selected.
Fetched<std::string> readSelectionText(const TextQueries& queries, TextToolkit toolkit);

/// The whole text.
Fetched<std::string> readWholeText(const TextQueries& queries, TextToolkit toolkit);

/// The first selection, else the caret with length 0, in UTF-16 code units of
/// the text readWholeText gives. kNoValue when there is neither.
Fetched<AXRange> readSelectionRange(const TextQueries& queries, TextToolkit toolkit);

/// The text around the start of the selection (readSelectionRange's
/// location), read as a range of the toolkit's offsets rather than whole: at
/// least `radius` UTF-16 units on each side where the text has them, the
/// start's position given in UTF-16 units of the piece. The piece and that
/// position place every window of up to `radius` units around the start
/// exactly where readWholeText and readSelectionRange would. Without a
/// selection or caret the piece is the end of the text and has no position.
AXTextExcerpt readTextAroundSelection(const TextQueries& queries, TextToolkit toolkit, std::int64_t radius);

/// `text` without Gecko's fillers: each U+FEFF right after a character above
/// U+FFFF goes.
std::string withoutGeckoFillers(std::string_view text);

}  // namespace tavu::platform::atspi
