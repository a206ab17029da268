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
  auto atoms = connection_.atoms({"INCR", "MULTIPLE", "ATOM_PAIR", "TAVU_MULTIPLE"});
  incr_ = atoms[0];
  multiple_ = atoms[1];
  atomPair_ = atoms[2];
  multipleList_ = atoms[3];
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

ConvertResult SelectionReader::convert(xcb_atom_t selection, xcb_atom_t target, ReadBudget& budget) {
  try {
    return receive(selection, target, budget);
  } catch (const std::bad_alloc&) {
    ConvertResult out;
    out.status = ConvertResult::Status::kTooLarge;  // more than this process can hold
    return out;
  }
}

ConvertResult SelectionReader::receive(xcb_atom_t selection, xcb_atom_t target, ReadBudget& budget) {
  xcb_connection_t* c = connection_.xcb();
  xcb_atom_t property = nextProperty();
  xcb_delete_property(c, connection_.window(), property);
  xcb_convert_selection(c, connection_.window(), selection, target, property, XCB_CURRENT_TIME);
  EventPtr event = waitForNotify(selection, target, property, budget.nextWait());
  if (!event) {
    ConvertResult out;
    out.status = ConvertResult::Status::kTimedOut;
    return out;
  }
  if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE) return {};
  return take(property, budget);
}

// Reads what the owner put into `property`, following INCR, and counts it
// against the budget.
ConvertResult SelectionReader::take(xcb_atom_t property, ReadBudget& budget) {
  ConvertResult out;
  Read read = readProperty(property, out, budget);
  if (read != Read::kOk) {
    out = ConvertResult();
    if (read == Read::kTooLarge) out.status = ConvertResult::Status::kTooLarge;
    return out;
  }
  if (out.type == incr_) {
    // The read above deleted the INCR property, which asks for the first chunk.
    std::uint32_t hint = 0;
    if (out.data.size() >= 4) std::memcpy(&hint, out.data.data(), 4);
    out.data = Bytes();
    ConvertResult::Status status = ConvertResult::Status::kTooLarge;  // the size announced is a lower bound
    if (hint <= budget.maxBytes - std::min(budget.maxBytes, budget.received)) {
      out.data.reserve(std::min<std::size_t>(hint, kMaxReserve));
      status = receiveIncr(property, out, budget);
    }
    if (status != ConvertResult::Status::kData) {
      out = ConvertResult();
      out.status = status;
      return out;
    }
  }
  budget.received += out.data.size();
  out.status = ConvertResult::Status::kData;
  return out;
}

// Reads a whole property in pieces, deleting it with the last piece (or at
// once when it is more than the budget has room for).
SelectionReader::Read SelectionReader::readProperty(xcb_atom_t property, ConvertResult& into,
                                                    const ReadBudget& budget) {
  xcb_connection_t* c = connection_.xcb();
  const std::size_t room = budget.maxBytes - std::min(budget.maxBytes, budget.received);
  for (std::uint32_t offset = 0;;) {
    auto cookie = xcb_get_property(c, 1, connection_.window(), property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                                   kPieceUnits);
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type == XCB_NONE) return Read::kMissing;
    into.type = reply->type;
    into.format = reply->format;
    auto size = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));  // in bytes
    if (into.data.size() + size + reply->bytes_after > room) {
      xcb_delete_property(c, connection_.window(), property);
      return Read::kTooLarge;
    }
    append(into.data, static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get())), size,
           reply->bytes_after);
    if (reply->bytes_after == 0) return Read::kOk;
    offset += static_cast<std::uint32_t>(size / 4);
  }
}

// Takes INCR chunks until the empty one; each must come within the budget's
// next wait, and all of them must fit its bytes.
ConvertResult::Status SelectionReader::receiveIncr(xcb_atom_t property, ConvertResult& into,
                                                   const ReadBudget& budget) {
  xcb_window_t window = connection_.window();
  auto newValue = [=](const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return notify.window == window && notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
  };
  for (;;) {
    // The deadline grows with what came, so it is asked afresh for each chunk.
    ReadBudget now = budget;
    now.received += into.data.size();
    if (!wait_(newValue, now.nextWait())) return ConvertResult::Status::kTimedOut;
    std::size_t before = into.data.size();
    Read read = readProperty(property, into, budget);
    if (read == Read::kTooLarge) return ConvertResult::Status::kTooLarge;
    if (read != Read::kOk) return ConvertResult::Status::kTimedOut;
    if (into.data.size() == before) return ConvertResult::Status::kData;
  }
}

const std::vector<xcb_atom_t>& SelectionReader::multipleProperties(std::size_t count) {
  if (multipleProperties_.size() < count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back("TAVU_MULTIPLE_" + std::to_string(i));
    multipleProperties_ = connection_.atoms(names);
  }
  return multipleProperties_;
}

MultipleResult SelectionReader::convertMultiple(xcb_atom_t selection, const std::vector<xcb_atom_t>& targets,
                                                ReadBudget& budget) {
  xcb_connection_t* c = connection_.xcb();
  xcb_window_t window = connection_.window();
  const std::vector<xcb_atom_t>& properties = multipleProperties(targets.size());
  std::vector<xcb_atom_t> pairs;
  pairs.reserve(targets.size() * 2);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    xcb_delete_property(c, window, properties[i]);
    pairs.push_back(targets[i]);
    pairs.push_back(properties[i]);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, multipleList_, atomPair_, 32,
                      static_cast<std::uint32_t>(pairs.size()), pairs.data());
  xcb_convert_selection(c, window, selection, multiple_, multipleList_, XCB_CURRENT_TIME);
  MultipleResult out;
  EventPtr event = waitForNotify(selection, multiple_, multipleList_, budget.nextWait());
  if (!event) {
    out.status = MultipleResult::Status::kTimedOut;
    return out;
  }
  if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE) return out;
  // The owner leaves the list with None for each target it refused.
  ConvertResult list;
  if (readProperty(multipleList_, list, ReadBudget()) != Read::kOk || list.format != 32 ||
      list.data.size() != pairs.size() * 4) {
    return out;
  }
  std::memcpy(pairs.data(), list.data.data(), list.data.size());
  out.status = MultipleResult::Status::kDone;
  out.results.resize(targets.size());
  try {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (pairs[2 * i + 1] == XCB_NONE) continue;  // refused
      out.results[i] = take(properties[i], budget);
      ConvertResult::Status status = out.results[i].status;
      if (status == ConvertResult::Status::kTimedOut || status == ConvertResult::Status::kTooLarge) break;
    }
  } catch (const std::bad_alloc&) {
    out.results.back().status = ConvertResult::Status::kTooLarge;
  }
  return out;
}

}  // namespace tavu::platform::x11
