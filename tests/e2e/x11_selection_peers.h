// Other X clients for the selection tests: xclip, an owner that never
// answers, a requestor that vanishes mid-INCR, a MULTIPLE requestor and a
// minimal clipboard manager.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavu::test {

using ByteString = std::string;

/// Runs xclip on `display` with `args`; its exit status and standard output.
struct XclipResult {
  int status = -1;
  ByteString out;
};
XclipResult runXclip(const std::string& display, const std::vector<std::string>& args);
/// `xclip -selection clipboard -t type -i file` with `data` in a temp file;
/// xclip keeps serving from the background until it loses the selection.
bool xclipCopy(const std::string& display, const std::string& type, const ByteString& data);
/// The target names `xclip -o -t TARGETS` lists.
std::vector<std::string> xclipTargets(const std::string& display);

/// Polls `done` every 10 ms for up to 5 s; whether it became true.
bool eventually(const std::function<bool()>& done);

/// An X connection of a test client with a window of its own.
class TestClient {
 public:
  explicit TestClient(const std::string& display);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;
  bool ok() const { return connection_ != nullptr && !xcb_connection_has_error(connection_); }
  xcb_connection_t* xcb() const { return connection_; }
  xcb_window_t window() const { return window_; }
  xcb_atom_t atom(const std::string& name);
  std::string atomName(xcb_atom_t atom);
  /// Waits for the next event for up to `ms` milliseconds.
  xcb_generic_event_t* nextEvent(int ms);
  /// Converts `selection` into `property` (deleted first with `clear`) and
  /// waits for the answer (2 s); the SelectionNotify's property, or nothing.
  std::optional<xcb_atom_t> convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                                    bool clear = true);
  /// Reads a whole property of our window; its type and bytes.
  std::pair<xcb_atom_t, ByteString> readProperty(xcb_atom_t property, bool remove);

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
};

/// Owns CLIPBOARD and never reads its events.
class SilentOwner {
 public:
  explicit SilentOwner(const std::string& display);
  bool owns();

 private:
  TestClient client_;
};

/// Asks for `target` of CLIPBOARD, takes the INCR start and one chunk, then
/// disconnects (its window vanishes). Whether the transfer was INCR.
bool startIncrAndVanish(const std::string& display, const std::string& target);

/// Converts CLIPBOARD to MULTIPLE with (target, property) pairs; the pairs
/// as the owner left them and the data of each property not refused.
struct MultipleResult {
  bool answered = false;
  std::vector<std::pair<std::string, bool>> converted;  // target, converted
  std::map<std::string, ByteString> data;
};
MultipleResult convertMultiple(const std::string& display, const std::vector<std::string>& targets);

/// Target -> (property type, data), as an owner serves them.
using Copies = std::map<xcb_atom_t, std::pair<xcb_atom_t, ByteString>>;

/// Owns CLIPBOARD and serves `targets` (name -> data, typed as the target)
/// from a thread, refusing TARGETS, as many Java programs do.
class TargetsLessOwner {
 public:
  TargetsLessOwner(const std::string& display, const std::map<std::string, ByteString>& targets);
  ~TargetsLessOwner();
  bool owns();

 private:
  TestClient client_;
  Copies copies_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

/// A minimal clipboard manager: owns CLIPBOARD_MANAGER; on SAVE_TARGETS it
/// copies the listed targets from CLIPBOARD, takes CLIPBOARD, confirms, and
/// then serves the copies (no INCR: test data is small).
class MiniClipboardManager {
 public:
  explicit MiniClipboardManager(const std::string& display);
  ~MiniClipboardManager();
  bool ok() { return ready_.load(); }
  bool saved() { return saved_.load(); }

 private:
  void run();
  void save(const xcb_selection_request_event_t& request);

  TestClient client_;
  xcb_atom_t clipboard_, manager_, saveTargets_, targets_;
  Copies copies_;
  std::atomic<bool> ready_ = false;
  std::atomic<bool> saved_ = false;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace tavu::test
