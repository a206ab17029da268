// Interim implementation on utf8proc, enough for the clipboard paths; the
// full Unicode module replaces it.
#include "unicode/normalize.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace tavu::unicode {
namespace {

struct FreeDeleter {
  void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

// utf8proc_map with the given options; nothing when the text is not valid UTF-8.
std::optional<std::string> mapped(std::string_view text, int options) {
  utf8proc_uint8_t* raw = nullptr;
  auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                             static_cast<utf8proc_ssize_t>(text.size()), &raw,
                             static_cast<utf8proc_option_t>(options));
  std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(raw);
  if (length < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(length));
}

}  // namespace

std::string toNFC(std::string_view text) {
  return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE).value_or(std::string(text));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  auto da = mapped(a, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
  auto db = mapped(b, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
  return da && db && *da == *db;
}

}  // namespace tavu::unicode
