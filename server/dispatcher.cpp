#include "server/dispatcher.h"

#include <utility>

#include "keytap/fn_status.h"
#include "paste/paste_request.h"
#include "server/frontmost.h"
#include "textread/read_cursor_context.h"
#include "textread/read_selected_text.h"
#include "wire/constant_time_match.h"
#include "wire/helper_request.h"
#include "wire/helper_version.h"

namespace tavu {
namespace {

Response errorResponse(std::string_view id, std::string_view code) {
  return baseResponse(kProtocolVersion, id, false).set("error", code);
}

bool readAuthenticated(HelperState& state) {
  std::lock_guard guard(state.lock);
  return state.authenticated;
}

Response helloResponse(platform::Platform& platform, const HelperRequest& request,
                       std::string_view expectedSecret, HelperState& state) {
  if (!request.secret || !constantTimeMatch(*request.secret, expectedSecret)) {
    return errorResponse(request.id, "unauthorized");
  }
  {
    std::lock_guard guard(state.lock);
    state.authenticated = true;
  }
  return baseResponse(kProtocolVersion, request.id, true)
      .set("version", kHelperVersion)
      .set("pid", platform.processIdentifier())
      .set("axTrusted", platform.isProcessTrusted());
}

// Routes an authenticated request; the operations build their own responses.
// The request is spent: a paste takes its text.
Response routeOperation(platform::Platform& platform, HelperRequest& request, HelperState& state) {
  const std::string& op = request.op;
  if (op == "ping") {
    return baseResponse(kProtocolVersion, request.id, true).set("axTrusted", platform.isProcessTrusted());
  }
  if (op == "frontmost") return handleFrontmostRequest(platform, request.id);
  if (op == "paste") return handlePasteRequest(platform, std::move(request), state);
  if (op == "fn-status") return handleFnStatusRequest(platform, request.id, kProtocolVersion);
  if (op == "read-selected-text") {
    bool allow = request.allowCmdCFallback.value_or(false);
    return handleReadSelectedTextRequest(platform, state, request.id, allow, kProtocolVersion);
  }
  if (op == "read-cursor-context")
    return handleReadCursorContextRequest(platform, request.id, kProtocolVersion);
  return errorResponse(request.id, "unknown_op");
}

}  // namespace

bool handleStdioLine(platform::Platform& platform, JsonLineWriter& out, const std::string& line,
                     std::string_view expectedSecret, HelperState& state) {
  std::string copy = line;
  return handleStdioLine(platform, out, std::move(copy), expectedSecret, state);
}

bool handleStdioLine(platform::Platform& platform, JsonLineWriter& out, std::string&& line,
                     std::string_view expectedSecret, HelperState& state) {
  if (line.empty()) return true;
  auto request = decodeHelperRequestInPlace(line);
  if (!request) {
    out.emitTapJson(errorResponse("", "invalid_json"));
    return true;
  }
  if (request->v != kProtocolVersion) {
    out.emitTapJson(errorResponse(request->id, "unsupported_version"));
    return true;
  }
  if (request->op == "hello") {
    out.emitTapJson(helloResponse(platform, *request, expectedSecret, state));
    return true;
  }
  if (!readAuthenticated(state)) {
    out.emitTapJson(errorResponse(request->id, "unauthorized"));
    return true;
  }
  if (request->op == "shutdown") {
    out.emitTapJson(baseResponse(kProtocolVersion, request->id, true));
    return false;
  }
  out.emitTapJson(routeOperation(platform, *request, state));
  return true;
}

}  // namespace tavu
