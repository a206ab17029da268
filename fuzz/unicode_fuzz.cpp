// The text functions against plain reference walks over utf8proc and the
// decoder: repair, grapheme truncation, UTF-16 windows and NFC. The first
// 28 bytes choose a cluster limit and a window; the rest is the text,
// which may be any bytes.
#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "unicode/graphemes.h"
#include "unicode/normalize.h"
#include "unicode/utf16_window.h"
#include "unicode/utf8.h"

namespace {

using tavu::fuzz::require;
namespace unicode = tavu::unicode;

struct Char {
  std::size_t byte;   // where it starts in the text
  std::size_t bytes;  // its UTF-8 length
  char32_t codePoint;
  std::int64_t unit;  // where it starts in UTF-16 units
};

// The characters of well-formed text, one at a time.
std::vector<Char> characters(std::string_view text) {
  std::vector<Char> out;
  std::int64_t unit = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const unicode::DecodedChar c = unicode::decodeUtf8(text, pos);
    require(c.valid, "repaired text decodes");
    out.push_back({pos, c.length, c.codePoint, unit});
    unit += c.codePoint > 0xFFFF ? 2 : 1;
    pos += c.length;
  }
  return out;
}

// Byte offsets where clusters start, and the end, by utf8proc's own stateful
// rule applied to every pair of neighbours, with no shortcut.
std::vector<std::size_t> clusterBoundaries(const std::vector<Char>& chars, std::size_t end) {
  std::vector<std::size_t> out;
  utf8proc_int32_t state = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i == 0 ||
        utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(chars[i - 1].codePoint),
                                         static_cast<utf8proc_int32_t>(chars[i].codePoint), &state)) {
      out.push_back(chars[i].byte);
    }
  }
  out.push_back(end);
  return out;
}

void checkRepair(std::string_view raw, const std::string& repaired) {
  require(unicode::isValidUtf8(repaired), "repair gives valid UTF-8");
  require(unicode::sanitizeUtf8(repaired) == repaired, "repair leaves valid text alone");
  if (unicode::isValidUtf8(raw)) require(repaired == raw, "valid text is not repaired");
  // The validator and the decoder agree on what is well formed.
  bool decodes = true;
  for (std::size_t pos = 0; pos < raw.size();) {
    const unicode::DecodedChar c = unicode::decodeUtf8(raw, pos);
    decodes = decodes && c.valid;
    pos += c.length;
  }
  require(decodes == unicode::isValidUtf8(raw), "validator and decoder agree");
}

void checkTruncation(std::string_view raw, const std::string& repaired, const std::vector<Char>& chars,
                     std::size_t limit) {
  const std::vector<std::size_t> bounds = clusterBoundaries(chars, repaired.size());
  const std::string cut = unicode::truncateGraphemes(repaired, limit);
  require(cut.size() <= repaired.size() && repaired.compare(0, cut.size(), cut) == 0,
          "a truncation is a prefix of the text");
  const std::size_t clusters = bounds.size() - 1;
  require(cut.size() == bounds[std::min(limit, clusters)], "a truncation keeps exactly the first clusters");
  // Ill-formed bytes count as the U+FFFD they become.
  const std::string rawCut = unicode::truncateGraphemes(raw, limit);
  require(raw.compare(0, rawCut.size(), rawCut) == 0, "a truncation of raw bytes is a prefix");
  require(unicode::sanitizeUtf8(rawCut) == cut, "cutting then repairing equals repairing then cutting");
}

// The characters that lie wholly inside [start, end) units, start clipped at 0.
std::string referenceWindow(std::string_view text, const std::vector<Char>& chars, std::int64_t start,
                            std::int64_t end) {
  start = std::max<std::int64_t>(start, 0);
  std::string out;
  for (const Char& c : chars) {
    const std::int64_t width = c.codePoint > 0xFFFF ? 2 : 1;
    if (c.unit >= start && c.unit + width <= end) out.append(text.substr(c.byte, c.bytes));
  }
  return out;
}

void checkWindows(std::string_view raw, const std::string& repaired, const std::vector<Char>& chars,
                  std::int64_t start, std::int64_t end, std::int64_t cursor, std::int64_t radius) {
  const std::int64_t length =
      chars.empty() ? 0 : chars.back().unit + (chars.back().codePoint > 0xFFFF ? 2 : 1);
  require(static_cast<std::int64_t>(unicode::utf16Length(raw)) == length,
          "UTF-16 length of the repaired text");
  const std::string window = unicode::utf16Window(raw, start, end);
  require(window == referenceWindow(repaired, chars, start, end), "a window is the characters inside it");
  require(repaired.find(window) != std::string::npos, "a window is a substring of the text");
  const std::int64_t clamped = std::clamp<std::int64_t>(cursor, 0, length);
  const std::string around = unicode::utf16CursorWindow(raw, cursor, radius);
  require(around == referenceWindow(repaired, chars, clamped - radius, clamped + radius),
          "a cursor window is the characters within the radius");
  require(static_cast<std::int64_t>(unicode::utf16Length(around)) <= 2 * radius,
          "a cursor window fits its limits");
}

// utf8proc's NFC of well-formed text. The library composes a Hangul LV
// syllable with a following U+11A7, which is not a trailing consonant, and
// so drops it; U+11A7 neither composes nor reorders with anything, so the
// text is normalised in pieces split around it.
std::string libraryNFC(std::string_view text) {
  constexpr std::string_view kNotATrailingConsonant = "\u11A7";
  std::string out;
  for (;;) {
    const std::size_t cut = text.find(kNotATrailingConsonant);
    const std::string_view piece = text.substr(0, cut);
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(piece.data()), static_cast<utf8proc_ssize_t>(piece.size()),
        &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    require(length >= 0 && mapped != nullptr, "utf8proc maps repaired text");
    out.append(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    std::free(mapped);
    if (cut == std::string_view::npos) return out;
    out.append(kNotATrailingConsonant);
    text.remove_prefix(cut + kNotATrailingConsonant.size());
  }
}

void checkNfc(std::string_view raw, const std::string& repaired) {
  const std::string nfc = unicode::toNFC(raw);
  require(unicode::isValidUtf8(nfc), "NFC gives valid UTF-8");
  require(unicode::toNFC(nfc) == nfc, "NFC of NFC is unchanged");
  require(unicode::canonicallyEqual(repaired, nfc), "the text and its NFC are canonically equal");
  // utf8proc on the whole text, with no shortcut for text below U+0300.
  require(nfc == libraryNFC(repaired), "NFC matches utf8proc");
  require(unicode::isNFC(raw) == (nfc == raw), "the check agrees with the conversion");
}

std::int64_t readInt(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  if (bytes == 8) return static_cast<std::int64_t>(v);
  const std::uint64_t sign = std::uint64_t{1} << (8 * bytes - 1);
  return static_cast<std::int64_t>((v ^ sign) - sign);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 28;
  if (size < kHeader) return 0;
  const std::size_t limit = data[0];
  // Windows near the text (16-bit bounds), or anywhere at all.
  const int width = (data[1] & 1) != 0 ? 8 : 2;
  const std::int64_t start = readInt(data + 2, width);
  const std::int64_t end = readInt(data + 10, width);
  const std::int64_t cursor = readInt(data + 18, width);
  const std::int64_t radius = readInt(data + 26, 2) & 0x7FFF;
  const std::string_view raw(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);

  const std::string repaired = unicode::sanitizeUtf8(raw);
  const std::vector<Char> chars = characters(repaired);
  checkRepair(raw, repaired);
  checkTruncation(raw, repaired, chars, limit);
  checkWindows(raw, repaired, chars, start, end, cursor, radius);
  checkNfc(raw, repaired);
  return 0;
}
