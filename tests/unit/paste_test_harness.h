// A paste session on the fake platform: requests, the user's own copies and
// the passing of time, with compact views of responses and the clipboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paste/paste_request.h"
#include "paste/pasteboard_snapshot.h"
#include "tests/fake/fake_platform.h"
#include "tests/unit/pasteboard_text.h"
#include "wire/helper_state.h"

namespace tavu::test {

/// The request's optional fields, set by name: PasteArgs().text("a").preserve(false).
struct PasteArgs {
  std::optional<std::string> text_ = std::string("dictated");
  std::optional<bool> preserve_;
  std::optional<std::int64_t> restoreDelayMs_;
  std::optional<std::int32_t> targetPid_;
  std::optional<bool> activateTarget_;
  std::optional<std::string> pasteChord_;

  PasteArgs& text(std::optional<std::string> v) {
    text_ = std::move(v);
    return *this;
  }
  PasteArgs& preserve(std::optional<bool> v) {
    preserve_ = v;
    return *this;
  }
  PasteArgs& restoreDelayMs(std::optional<std::int64_t> v) {
    restoreDelayMs_ = v;
    return *this;
  }
  PasteArgs& targetPid(std::optional<std::int32_t> v) {
    targetPid_ = v;
    return *this;
  }
  PasteArgs& activateTarget(std::optional<bool> v) {
    activateTarget_ = v;
    return *this;
  }
  PasteArgs& pasteChord(std::optional<std::string> v) {
    pasteChord_ = std::move(v);
    return *this;
  }
};

class PasteSession {
 public:
  fake::FakePlatform fake;
  HelperState state;
  /// One entry per request: "ok", or the code with " copiedOnly" / " !copiedOnly".
  std::vector<std::string> outcomes;

  Response paste(const PasteArgs& args = {});
  void advanceMs(std::uint64_t ms) { fake.advance(ms * 1'000'000); }
  void userCopy(const std::string& text) { fake.general.userCopyString(text); }

  /// The general pasteboard, item by item (" | " between items): plain text
  /// in quotes, T and A for the two markers, other types as name=bytes.
  std::string board();
};

/// A response as an outcome entry.
std::string pasteOutcomeOf(const Response& response);

/// The paste request the arguments describe.
inline HelperRequest pasteRequest(const PasteArgs& args, std::string id) {
  HelperRequest request;
  request.v = 1;
  request.id = std::move(id);
  request.op = "paste";
  request.text = args.text_;
  request.preserveClipboard = args.preserve_;
  request.restoreDelayMs = args.restoreDelayMs_;
  request.targetPid = args.targetPid_;
  request.activateTarget = args.activateTarget_;
  request.pasteChord = args.pasteChord_;
  return request;
}

inline Response PasteSession::paste(const PasteArgs& args) {
  Response response =
      handlePasteRequest(fake, pasteRequest(args, "p" + std::to_string(outcomes.size() + 1)), state);
  outcomes.push_back(pasteOutcomeOf(response));
  return response;
}

inline std::string PasteSession::board() { return pasteboardText(fake.general); }

/// Modifiers held from now for `ms` on the fake clock.
inline void holdModifiers(PasteSession& s, std::uint64_t flags, std::uint64_t ms) {
  std::uint64_t until = s.fake.nowNs + ms * 1'000'000;
  s.fake.modifierFlags = [flags, until](std::uint64_t now) { return now < until ? flags : 0; };
}

inline std::string pasteOutcomeOf(const Response& response) {
  if (std::get<bool>(*response.find("ok"))) return "ok";
  std::string outcome = std::get<std::string>(*response.find("code"));
  if (const auto* copied = response.find("copiedOnly")) {
    outcome += std::get<bool>(*copied) ? " copiedOnly" : " !copiedOnly";
  }
  return outcome;
}

}  // namespace tavu::test
