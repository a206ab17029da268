// The user's clipboard tools on the test compositor: wl-copy and wl-paste
// (wl-clipboard), run on the session run-under-sway.sh exported.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavu::test {

using ByteString = std::string;

/// Runs `argv` with `input` on its standard input; its exit status (or -1)
/// and standard output. With `capture` false, output goes to /dev/null (a
/// program that stays in the background would hold a pipe open).
struct ProgramResult {
  int status = -1;
  ByteString out;
};
ProgramResult runProgram(const std::vector<std::string>& argv, const ByteString& input, bool capture);

/// `wl-copy --type type` with `data`: the user copies. wl-copy serves from
/// the background until another selection replaces its own.
bool wlCopy(const std::string& type, const ByteString& data);
/// `wl-paste --no-newline --type type`: the bytes, or nothing on failure.
std::optional<ByteString> wlPaste(const std::string& type);
/// `wl-paste --list-types`: the MIME types offered now (empty: no selection).
std::vector<std::string> wlPasteTypes();

/// Polls `done` every 10 ms for up to 5 s; whether it became true.
bool eventually(const std::function<bool()>& done);

/// Bytes 0..255 repeated and mixed, `size` long: data no text type would keep.
ByteString binaryBytes(std::size_t size);

}  // namespace tavu::test
