// One xcb connection for one selection: a hidden window that owns the
// selection and receives conversions, XFixes notifications on the selection,
// and cached atoms. Used only by the selection's serving thread.
//
// xcb rather than Xlib: errors come back per request (no process-wide error
// handler shared with the rest of the backend, and none that could exit), a
// dead server only marks the connection broken, and replies of format 32 are
// real 32-bit items.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavu::platform::x11 {

/// Frees what xcb allocated (replies, events, errors).
struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, XcbFree>;
using EventPtr = XcbPtr<xcb_generic_event_t>;

using Clock = std::chrono::steady_clock;

class SelectionConnection {
 public:
  /// Connects to `displayName` ("" for $DISPLAY) and makes the window; nothing
  /// when the display cannot be opened or lacks XFixes.
  static std::unique_ptr<SelectionConnection> open(const std::string& displayName,
                                                   const std::string& selection);
  /// Destroys the window (the server drops our ownership), then disconnects.
  ~SelectionConnection();
  SelectionConnection(const SelectionConnection&) = delete;
  SelectionConnection& operator=(const SelectionConnection&) = delete;

  xcb_connection_t* xcb() const { return connection_; }
  xcb_window_t window() const { return window_; }
  xcb_atom_t selection() const { return selection_; }
  const std::string& selectionName() const { return selectionName_; }
  /// Whether the connection failed (server gone, protocol error); every later
  /// request is a no-op and every reply is empty.
  bool broken() const { return xcb_connection_has_error(connection_) != 0; }
  int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
  /// Response type of XFixes SelectionNotify events on this connection.
  std::uint8_t xfixesSelectionNotify() const { return xfixesSelectionNotify_; }
  /// The largest property data one request may carry, in bytes.
  std::size_t maxPropertyBytes() const { return maxPropertyBytes_; }

  /// The atom for a name, interned once; 0 (None) when the server fails.
  xcb_atom_t atom(std::string_view name);
  /// Atoms for many names in one round trip.
  std::vector<xcb_atom_t> atoms(const std::vector<std::string>& names);
  /// Names for many atoms in one round trip; "" for unknown atoms.
  std::vector<std::string> atomNames(const std::vector<xcb_atom_t>& atoms);
  /// The current owner of a selection; XCB_NONE when there is none.
  xcb_window_t ownerOf(xcb_atom_t selection);

 private:
  SelectionConnection() = default;
  bool setUp(const std::string& selection);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t selection_ = XCB_NONE;
  std::string selectionName_;
  std::uint8_t xfixesSelectionNotify_ = 0;
  std::size_t maxPropertyBytes_ = 0;
  std::unordered_map<std::string, xcb_atom_t> atomsByName_;
  std::unordered_map<xcb_atom_t, std::string> namesByAtom_;
};

}  // namespace tavu::platform::x11
