#include "platform/x11/x11_selection_owner.h"

#include <algorithm>
#include <limits>

namespace tavu::platform::x11 {
namespace {

// A requestor that stops taking INCR chunks for this long is given up on.
constexpr auto kTransferIdle = std::chrono::seconds(5);
// Larger chunks mean fewer round trips; 1 MiB keeps each one short.
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;

// How many items of `format` bits `bytes` hold (whole items only).
std::uint32_t units(std::size_t bytes, std::uint8_t format) {
  return static_cast<std::uint32_t>(bytes / (format / 8));
}

// Whether X time `a` is at or after `b`; server time wraps after 49 days.
bool notBefore(xcb_timestamp_t a, xcb_timestamp_t b) { return static_cast<std::int32_t>(a - b) >= 0; }

}  // namespace

SelectionOwner::SelectionOwner(SelectionConnection& connection) : connection_(connection) {
  auto atoms = connection_.atoms({"TARGETS", "TIMESTAMP", "MULTIPLE", "INCR", "ATOM_PAIR"});
  targets_ = atoms[0];
  timestamp_ = atoms[1];
  multiple_ = atoms[2];
  incr_ = atoms[3];
  atomPair_ = atoms[4];
  atom_ = XCB_ATOM_ATOM;
  integer_ = XCB_ATOM_INTEGER;
}

void SelectionOwner::setContent(const std::vector<ServedTarget>& targets) {
  std::vector<std::string> names;
  names.reserve(targets.size() * 2);
  for (const auto& t : targets) {
    names.push_back(t.target);
    names.push_back(t.type);
  }
  auto atoms = connection_.atoms(names);
  content_.clear();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    xcb_atom_t target = atoms[2 * i], type = atoms[2 * i + 1];
    if (target == XCB_NONE || type == XCB_NONE) continue;
    content_.push_back({target, type, targets[i].format, targets[i].data, targets[i].encoding, {}, {}});
  }
}

void SelectionOwner::markOwned(xcb_timestamp_t time, std::uint32_t sequence) {
  owning_ = true;
  ownedSince_ = time;
  ownedSequence_ = sequence;
}

void SelectionOwner::disown() {
  owning_ = false;
  content_.clear();  // transfers under way keep their own reference
}

std::vector<xcb_atom_t> SelectionOwner::dataTargets() {
  std::vector<xcb_atom_t> out;
  for (auto& t : content_) {
    if (servable(t)) out.push_back(t.target);
  }
  return out;
}

void SelectionOwner::handleRequest(const xcb_selection_request_event_t& request) {
  lastActivity_ = Clock::now();
  bool current = owning_ && request.selection == connection_.selection() &&
                 (request.time == XCB_CURRENT_TIME || notBefore(request.time, ownedSince_));
  // Obsolete requestors leave the property None: use the target's name.
  xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
  bool ok = false;
  if (current && request.target == multiple_) {
    ok = request.property != XCB_NONE && answerMultiple(request.requestor, request.property);
  } else if (current) {
    ok = answer(request.requestor, request.target, property);
  }
  notify(request, ok ? property : XCB_NONE);
}

void SelectionOwner::handleSelectionClear(const xcb_selection_clear_event_t& clear,
                                          std::uint32_t fullSequence) {
  if (clear.selection != connection_.selection()) return;
  if (static_cast<std::int32_t>(fullSequence - ownedSequence_) < 0) return;  // about an earlier ownership
  disown();
}

void SelectionOwner::handlePropertyNotify(const xcb_property_notify_event_t& notify) {
  if (notify.state != XCB_PROPERTY_DELETE) return;
  auto it = transfers_.find({notify.window, notify.atom});
  if (it != transfers_.end() && !sendNextChunk(it->first, it->second)) endTransfer(it);
}

void SelectionOwner::handleError(const xcb_generic_error_t& error) {
  if (error.error_code != XCB_WINDOW) return;
  std::erase_if(transfers_, [&](const auto& entry) { return entry.first.first == error.resource_id; });
}

void SelectionOwner::expireTransfers(Clock::time_point now) {
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    it = it->second.deadline > now ? std::next(it) : endTransfer(it);
  }
}

std::optional<Clock::time_point> SelectionOwner::nextExpiry() const {
  std::optional<Clock::time_point> out;
  for (const auto& [key, transfer] : transfers_) {
    if (!out || transfer.deadline < *out) out = transfer.deadline;
  }
  return out;
}

bool SelectionOwner::answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
  xcb_connection_t* c = connection_.xcb();
  if (target == targets_) {
    std::vector<xcb_atom_t> list = {targets_, timestamp_, multiple_};
    for (auto& t : content_) {
      if (servable(t)) list.push_back(t.target);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, atom_, 32,
                        static_cast<std::uint32_t>(list.size()), list.data());
    return true;
  }
  if (target == timestamp_) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, integer_, 32, 1, &ownedSince_);
    return true;
  }
  auto it =
      std::find_if(content_.begin(), content_.end(), [&](const Target& t) { return t.target == target; });
  if (it == content_.end()) return false;
  const SharedBytes* data = servedBytes(*it);
  if (data == nullptr) return false;
  sendData(requestor, property, *it, *data);
  return true;
}

bool SelectionOwner::servable(Target& target) {
  if (target.encoding == TargetEncoding::kAsHeld) return true;
  if (!target.servable) target.servable = fitsStringTarget(target.data.view());
  return *target.servable;
}

const SharedBytes* SelectionOwner::servedBytes(Target& target) {
  if (target.encoding == TargetEncoding::kAsHeld) return &target.data;
  if (!target.encoded && servable(target)) {
    std::optional<SharedBytes> encoded = utf8ToStringTarget(target.data);
    target.servable = encoded.has_value();
    if (encoded) target.encoded = std::move(*encoded);
  }
  return target.encoded ? &*target.encoded : nullptr;
}

bool SelectionOwner::answerMultiple(xcb_window_t requestor, xcb_atom_t property) {
  xcb_connection_t* c = connection_.xcb();
  auto cookie = xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16);
  XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  std::vector<xcb_atom_t> pairs(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    bool ok = pairs[i] != multiple_ && pairs[i + 1] != XCB_NONE && answer(requestor, pairs[i], pairs[i + 1]);
    if (!ok) pairs[i + 1] = XCB_NONE;
  }
  xcb_atom_t type = reply->type == XCB_NONE ? atomPair_ : reply->type;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 32,
                      static_cast<std::uint32_t>(pairs.size()), pairs.data());
  return true;
}

// Straight from the shared bytes, a chunk at a time for INCR: nothing is
// copied on our side.
void SelectionOwner::sendData(xcb_window_t requestor, xcb_atom_t property, const Target& target,
                              const SharedBytes& data) {
  xcb_connection_t* c = connection_.xcb();
  if (data.size() <= chunkBytes()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, target.type, target.format,
                        units(data.size(), target.format), data.data());
    return;
  }
  // INCR: watch the requestor delete each chunk before writing the next. The
  // mask goes on before the INCR property so no deletion can be missed.
  std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
  auto size = static_cast<std::uint32_t>(
      std::min<std::size_t>(data.size(), std::numeric_limits<std::uint32_t>::max()));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &size);
  transfers_[{requestor, property}] =
      Transfer{data, target.type, target.format, 0, Clock::now() + kTransferIdle};
}

bool SelectionOwner::sendNextChunk(const TransferKey& key, Transfer& transfer) {
  lastActivity_ = Clock::now();
  transfer.deadline = lastActivity_ + kTransferIdle;
  std::size_t n = std::min(transfer.data.size() - transfer.offset, chunkBytes());
  std::uint32_t count = units(n, transfer.format);
  xcb_change_property(connection_.xcb(), XCB_PROP_MODE_REPLACE, key.first, key.second, transfer.type,
                      transfer.format, count, transfer.data.data() + transfer.offset);
  // A trailing part of a unit (data not made of whole units) is never sent.
  transfer.offset = count == 0 ? transfer.data.size() : transfer.offset + n;
  return count > 0;  // the empty chunk just written ends the transfer
}

SelectionOwner::TransferMap::iterator SelectionOwner::endTransfer(TransferMap::iterator it) {
  xcb_window_t window = it->first.first;
  it = transfers_.erase(it);
  bool more = std::any_of(transfers_.begin(), transfers_.end(),
                          [&](const auto& entry) { return entry.first.first == window; });
  if (!more && window != connection_.window()) {
    std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection_.xcb(), window, XCB_CW_EVENT_MASK, &none);
  }
  return it;
}

void SelectionOwner::notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t event{};
  event.response_type = XCB_SELECTION_NOTIFY;
  event.time = request.time;
  event.requestor = request.requestor;
  event.selection = request.selection;
  event.target = request.target;
  event.property = property;
  xcb_send_event(connection_.xcb(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
}

// Whole 32-bit items, so that a chunk of any format ends on an item boundary.
std::size_t SelectionOwner::chunkBytes() const {
  return std::min(connection_.maxPropertyBytes(), kMaxChunk) & ~std::size_t{3};
}

}  // namespace tavu::platform::x11
