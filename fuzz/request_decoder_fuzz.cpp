// Any bytes give either a record or a rejection, and a record written back as
// JSON decodes to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "unicode/utf8.h"
#include "wire/helper_request.h"
#include "wire/json_line_writer.h"

namespace {

std::string encode(const tavu::HelperRequest& r) {
  tavu::Response out;
  out.set("v", r.v).set("id", r.id).set("op", r.op);
  if (r.secret) out.set("secret", *r.secret);
  if (r.text) out.set("text", *r.text);
  if (r.targetPid) out.set("targetPid", *r.targetPid);
  if (r.activateTarget) out.set("activateTarget", *r.activateTarget);
  if (r.preserveClipboard) out.set("preserveClipboard", *r.preserveClipboard);
  if (r.restoreDelayMs) out.set("restoreDelayMs", *r.restoreDelayMs);
  if (r.allowCmdCFallback) out.set("allowCmdCFallback", *r.allowCmdCFallback);
  if (r.pasteChord) out.set("pasteChord", *r.pasteChord);
  auto line = tavu::serializeResponse(out);
  if (!line) std::abort();  // decoded text is always valid UTF-8
  return *line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The server hands the decoder lines already repaired to valid UTF-8.
  std::string line = tavu::unicode::sanitizeUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  auto decoded = tavu::decodeHelperRequest(line);
  if (!decoded) return 0;
  auto again = tavu::decodeHelperRequest(encode(*decoded));
  if (!again || !(*again == *decoded)) std::abort();
  return 0;
}
