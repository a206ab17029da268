#include "platform/x11/x11_selection_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavu::platform::x11 {
namespace {

// Properties are read in pieces of this many 32-bit units (4 MiB): big enough
// for few round trips, small enough to bound the reply held beside the result.
constexpr std::uint32_t kPieceUnits = 1u << 20;
// An INCR size announcement is only a hint; never reserve more than this on its word.
constexpr std::size_t kMaxReserve = std::size_t{256} << 20;

// Appends with geometric growth, so that INCR chunks cost one copy each.
void append(Bytes& to, const std::uint8_t* data, std::size_t size, std::size_t moreAfter) {
  std::size_t needed = to.size() + size + moreAfter;
  if (needed > to.capacity()) to.reserve(std::max(needed, to.capacity() * 2));
  to.insert(to.end(), data, data + size);
}

}  // namespace

SelectionReader::SelectionReader(SelectionConnection& connection, EventWait wait)
    : connection_(connection), wait_(std::move(wait)) {
  incr_ = connection_.atom("INCR");
  properties_ =
      connection_.atoms({"TAVU_SELECTION_0", "TAVU_SELECTION_1", "TAVU_SELECTION_2", "TAVU_SELECTION_3"});
}

xcb_atom_t SelectionReader::nextProperty() {
  xcb_atom_t property = properties_[nextProperty_];
  nextProperty_ = (nextProperty_ + 1) % properties_.size();
  return property;
}

EventPtr SelectionReader::waitForNotify(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                                        Clock::time_point deadline) {
  xcb_window_t window = connection_.window();
  return wait_(
      [=](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        return notify.requestor == window && notify.selection == selection && notify.target == target &&
               (notify.property == property || notify.property == XCB_NONE);
      },
      deadline);
}

ConvertResult SelectionReader::convert(xcb_atom_t selection, xcb_atom_t target) {
  try {
    return receive(selection, target);
  } catch (const std::bad_alloc&) {
    return {};  // more than this process can hold: as if refused
  }
}

ConvertResult SelectionReader::receive(xcb_atom_t selection, xcb_atom_t target) {
  xcb_connection_t* c = connection_.xcb();
  xcb_atom_t property = nextProperty();
  xcb_delete_property(c, connection_.window(), property);
  xcb_convert_selection(c, connection_.window(), selection, target, property, XCB_CURRENT_TIME);
  ConvertResult out;
  EventPtr event = waitForNotify(selection, target, property, Clock::now() + kConvertTimeout);
  if (!event) {
    out.status = ConvertResult::Status::kTimedOut;
    return out;
  }
  if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE) return out;
  if (!readProperty(property, out)) return {};
  if (out.type == incr_) {
    // The read above deleted the INCR property, which asks for the first chunk.
    std::uint32_t hint = 0;
    if (out.data.size() >= 4) std::memcpy(&hint, out.data.data(), 4);
    out.data = Bytes();
    out.data.reserve(std::min<std::size_t>(hint, kMaxReserve));
    if (!receiveIncr(property, out)) {
      out = ConvertResult();
      out.status = ConvertResult::Status::kTimedOut;
      return out;
    }
  }
  out.status = ConvertResult::Status::kData;
  return out;
}

// Reads a whole property in pieces, deleting it with the last piece.
bool SelectionReader::readProperty(xcb_atom_t property, ConvertResult& into) {
  xcb_connection_t* c = connection_.xcb();
  for (std::uint32_t offset = 0;;) {
    auto cookie = xcb_get_property(c, 1, connection_.window(), property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                                   kPieceUnits);
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type == XCB_NONE) return false;
    into.type = reply->type;
    into.format = reply->format;
    auto size = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    append(into.data, static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get())), size,
           reply->bytes_after);
    if (reply->bytes_after == 0) return true;
    offset += static_cast<std::uint32_t>(size / 4);
  }
}

// Takes INCR chunks until the empty one; each must come within kConvertTimeout.
bool SelectionReader::receiveIncr(xcb_atom_t property, ConvertResult& into) {
  xcb_window_t window = connection_.window();
  auto newValue = [=](const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return notify.window == window && notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
  };
  for (;;) {
    if (!wait_(newValue, Clock::now() + kConvertTimeout)) return false;
    std::size_t before = into.data.size();
    if (!readProperty(property, into)) return false;
    if (into.data.size() == before) return true;
  }
}

}  // namespace tavu::platform::x11
