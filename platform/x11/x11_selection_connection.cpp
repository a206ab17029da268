#include "platform/x11/x11_selection_connection.h"

#include <xcb/xfixes.h>

namespace tavu::platform::x11 {

std::unique_ptr<SelectionConnection> SelectionConnection::open(const std::string& displayName,
                                                               const std::string& selection) {
  std::unique_ptr<SelectionConnection> out(new SelectionConnection());
  out->connection_ = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
  if (!out->setUp(selection)) return nullptr;
  return out;
}

SelectionConnection::~SelectionConnection() {
  if (connection_ == nullptr) return;
  if (window_ != XCB_NONE && !broken()) {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }
  xcb_disconnect(connection_);
}

bool SelectionConnection::setUp(const std::string& selection) {
  if (connection_ == nullptr || broken()) return false;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen == nullptr) return false;

  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
  if (xfixes == nullptr || !xfixes->present) return false;
  XcbPtr<xcb_xfixes_query_version_reply_t> version(
      xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
  if (!version) return false;
  xfixesSelectionNotify_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;

  // Property changes on our own window carry server timestamps and the data
  // of conversions we ask for.
  window_ = xcb_generate_id(connection_);
  std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

  selectionName_ = selection;
  selection_ = atom(selection);
  if (selection_ == XCB_NONE) return false;
  xcb_xfixes_select_selection_input(connection_, screen->root, selection_,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  // Room for the ChangeProperty header (with BIG-REQUESTS length) and slack.
  std::size_t maxRequest = static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
  maxPropertyBytes_ = maxRequest > 1024 ? maxRequest - 64 : 0;
  return !broken() && maxPropertyBytes_ > 0;
}

xcb_atom_t SelectionConnection::atom(std::string_view name) { return atoms({std::string(name)}).front(); }

std::vector<xcb_atom_t> SelectionConnection::atoms(const std::vector<std::string>& names) {
  std::vector<xcb_atom_t> out(names.size(), XCB_NONE);
  std::vector<std::pair<std::size_t, xcb_intern_atom_cookie_t>> pending;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (auto it = atomsByName_.find(names[i]); it != atomsByName_.end()) {
      out[i] = it->second;
    } else {
      pending.emplace_back(
          i, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data()));
    }
  }
  for (auto& [i, cookie] : pending) {
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    if (!reply) continue;
    out[i] = reply->atom;
    atomsByName_[names[i]] = reply->atom;
    namesByAtom_[reply->atom] = names[i];
  }
  return out;
}

std::vector<std::string> SelectionConnection::atomNames(const std::vector<xcb_atom_t>& atoms) {
  std::vector<std::string> out(atoms.size());
  std::vector<std::pair<std::size_t, xcb_get_atom_name_cookie_t>> pending;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (atoms[i] == XCB_NONE) continue;
    if (auto it = namesByAtom_.find(atoms[i]); it != namesByAtom_.end()) {
      out[i] = it->second;
    } else {
      pending.emplace_back(i, xcb_get_atom_name(connection_, atoms[i]));
    }
  }
  for (auto& [i, cookie] : pending) {
    XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
    if (!reply) continue;
    out[i].assign(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    namesByAtom_[atoms[i]] = out[i];
    atomsByName_[out[i]] = atoms[i];
  }
  return out;
}

xcb_window_t SelectionConnection::ownerOf(xcb_atom_t selection) {
  XcbPtr<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
  return reply ? reply->owner : XCB_NONE;
}

}  // namespace tavu::platform::x11
