#include "platform/wayland/wayland_data_control.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

// NOTE: ext_data_control_v1 is the wlr protocol under new names: the same
// requests and events with the same arguments in the same order. Objects of
// either are driven through the wlr functions and listeners; only the two
// requests that create objects name the protocol's own interfaces.

namespace tavu::platform::wayland {
namespace {

using Device = zwlr_data_control_device_v1;
using Source = zwlr_data_control_source_v1;
using Offer = zwlr_data_control_offer_v1;

// The primary selection arrives from version 2 on; we only dispose of it.
constexpr std::uint32_t kWlrManagerVersion = 2;

void deviceDataOffer(void* data, Device*, Offer* offer) {
  static_cast<DataControl*>(data)->onDataOffer(offer);
}
void deviceSelection(void* data, Device*, Offer* offer) {
  static_cast<DataControl*>(data)->onSelection(offer);
}
void deviceFinished(void* data, Device*) { static_cast<DataControl*>(data)->onFinished(); }
void devicePrimarySelection(void* data, Device*, Offer* offer) {
  static_cast<DataControl*>(data)->onPrimarySelection(offer);
}
const zwlr_data_control_device_v1_listener kDeviceListener = {deviceDataOffer, deviceSelection,
                                                              deviceFinished, devicePrimarySelection};

void offerMimeType(void* data, Offer* offer, const char* mimeType) {
  static_cast<DataControl*>(data)->onOfferMimeType(offer, mimeType);
}
const zwlr_data_control_offer_v1_listener kOfferListener = {offerMimeType};

void sourceSend(void* data, Source* source, const char* mimeType, std::int32_t fd) {
  static_cast<DataControl*>(data)->onSend(source, mimeType, fd);
}
void sourceCancelled(void* data, Source* source) { static_cast<DataControl*>(data)->onCancelled(source); }
const zwlr_data_control_source_v1_listener kSourceListener = {sourceSend, sourceCancelled};

template <typename Listener>
void addListener(void* proxy, const Listener& listener, void* data) {
  wl_proxy_add_listener(static_cast<wl_proxy*>(proxy),
                        reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

}  // namespace

std::unique_ptr<DataControl> DataControl::start(WaylandConnection& connection) {
  const bool ext = connection.offers("ext_data_control_manager_v1");
  if (connection.seat() == nullptr || (!ext && !connection.offers("zwlr_data_control_manager_v1"))) {
    return nullptr;
  }
  std::unique_ptr<DataControl> control(new DataControl(connection, ext));
  DataControl* raw = control.get();
  bool bound = connection.run([raw, &connection, ext] {
    if (ext) {
      auto* manager = static_cast<ext_data_control_manager_v1*>(
          connection.bind("ext_data_control_manager_v1", &ext_data_control_manager_v1_interface, 1));
      raw->manager_ = manager;
      raw->device_ = ext_data_control_manager_v1_get_data_device(manager, connection.seat());
    } else {
      auto* manager = static_cast<zwlr_data_control_manager_v1*>(connection.bind(
          "zwlr_data_control_manager_v1", &zwlr_data_control_manager_v1_interface, kWlrManagerVersion));
      raw->manager_ = manager;
      raw->device_ = zwlr_data_control_manager_v1_get_data_device(manager, connection.seat());
    }
    addListener(raw->device_, kDeviceListener, raw);
  });
  if (!bound || !connection.roundtrip()) return nullptr;
  return control;
}

DataControl::~DataControl() {
  connection_.run([this] {
    alive_.reset();
    for (auto& [offer, types] : offers_) destroyOffer(offer);
    offers_.clear();
    destroyOffer(selectionOffer_);
    destroyOffer(primaryOffer_);
    for (auto& [source, offered] : sources_)
      zwlr_data_control_source_v1_destroy(static_cast<Source*>(source));
    sources_.clear();
    if (device_ != nullptr) zwlr_data_control_device_v1_destroy(static_cast<Device*>(device_));
    if (manager_ != nullptr) {
      zwlr_data_control_manager_v1_destroy(static_cast<zwlr_data_control_manager_v1*>(manager_));
    }
    wl_display_flush(connection_.display());
  });
}

void DataControl::synchronize() { connection_.roundtrip(); }

std::int64_t DataControl::changeCount() {
  std::lock_guard lock(stateMutex_);
  return changeCount_;
}

bool DataControl::ownsSelection() {
  std::lock_guard lock(stateMutex_);
  return owned_;
}

DataControl::Selection DataControl::selection() {
  std::lock_guard lock(stateMutex_);
  return selection_;
}

std::optional<Bytes> DataControl::receive(std::uint64_t generation, const std::string& mimeType,
                                          ReadBudget& budget) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  bool asked = false;
  // The request takes its own copy of the write end.
  bool ran = connection_.run([this, generation, mimeType, writeFd = fds[1], &asked] {
    if (selectionOffer_ == nullptr || selection().generation != generation) return;
    zwlr_data_control_offer_v1_receive(static_cast<Offer*>(selectionOffer_), mimeType.c_str(), writeFd);
    wl_display_flush(connection_.display());
    asked = true;
  });
  ::close(fds[1]);
  if (!ran || !asked) {
    ::close(fds[0]);
    return std::nullopt;
  }
  return readToEnd(fds[0], budget);
}

void DataControl::setSelection(std::vector<Representation> offers) {
  ++clearTicket_;
  auto offered = std::make_shared<const std::vector<Representation>>(std::move(offers));
  connection_.run([this, offered] { setSelectionNow(offered); });
  connection_.roundtrip();
}

bool DataControl::setSelectionIfUnchanged(std::int64_t expectedChangeCount,
                                          std::vector<Representation> offers) {
  auto offered = std::make_shared<const std::vector<Representation>>(std::move(offers));
  if (!connection_.roundtrip()) return false;
  // Shared: a task that runs after run() gave up must not touch our stack.
  auto written = std::make_shared<std::atomic<bool>>(false);
  connection_.run([this, offered, expectedChangeCount, written] {
    // Events read from the socket but not yet handled count too.
    if (wl_display_dispatch_pending(connection_.display()) < 0) return;
    if (changeCount() != expectedChangeCount) return;
    ++clearTicket_;
    setSelectionNow(offered);
    *written = true;
  });
  if (!*written) return false;
  connection_.roundtrip();
  return true;
}

void DataControl::clearSoon(std::chrono::milliseconds delay) {
  const std::uint64_t ticket = ++clearTicket_;
  WaylandConnection* connection = &connection_;
  connection_.postAfter(delay, [this, connection, alive = std::weak_ptr<int>(alive_), ticket] {
    // A lost connection skips the destructor's task that expires `alive`.
    if (connection->lost() || alive.expired() || clearTicket_ != ticket) return;
    setSelectionNow(std::make_shared<const std::vector<Representation>>());
  });
}

void DataControl::setSelectionNow(const std::shared_ptr<const std::vector<Representation>>& offered) {
  if (device_ == nullptr) return;
  Source* source = nullptr;
  if (!offered->empty()) {
    source = ext_ ? reinterpret_cast<Source*>(ext_data_control_manager_v1_create_data_source(
                        static_cast<ext_data_control_manager_v1*>(manager_)))
                  : zwlr_data_control_manager_v1_create_data_source(
                        static_cast<zwlr_data_control_manager_v1*>(manager_));
    addListener(source, kSourceListener, this);
    for (const auto& [mimeType, data] : *offered) zwlr_data_control_source_v1_offer(source, mimeType.c_str());
    sources_.emplace_back(source, offered);
  }
  zwlr_data_control_device_v1_set_selection(static_cast<Device*>(device_), source);
  ownSource_ = source;
  std::lock_guard lock(stateMutex_);
  owned_ = source != nullptr;
}

void DataControl::onDataOffer(void* offer) {
  addListener(offer, kOfferListener, this);
  offers_.emplace_back(offer, std::vector<std::string>{});
}

void DataControl::onOfferMimeType(void* offer, const char* mimeType) {
  for (auto& [announced, types] : offers_) {
    if (announced == offer) types.emplace_back(mimeType);
  }
}

void DataControl::onSelection(void* offer) {
  std::vector<std::string> types;
  auto it = std::find_if(offers_.begin(), offers_.end(), [&](const auto& o) { return o.first == offer; });
  if (it != offers_.end()) {
    types = std::move(it->second);
    offers_.erase(it);
  }
  if (selectionOffer_ != offer) destroyOffer(selectionOffer_);
  selectionOffer_ = offer;
  std::lock_guard lock(stateMutex_);
  ++changeCount_;
  ++selection_.generation;
  selection_.present = offer != nullptr;
  selection_.mimeTypes = std::move(types);
}

void DataControl::onPrimarySelection(void* offer) {
  auto it = std::find_if(offers_.begin(), offers_.end(), [&](const auto& o) { return o.first == offer; });
  if (it != offers_.end()) offers_.erase(it);
  if (primaryOffer_ != offer) destroyOffer(primaryOffer_);
  primaryOffer_ = offer;
}

void DataControl::onFinished() {
  // The seat went away: this device will never report again.
  zwlr_data_control_device_v1_destroy(static_cast<Device*>(device_));
  device_ = nullptr;
}

void DataControl::onSend(void* source, const char* mimeType, int fd) {
  for (const auto& [own, offered] : sources_) {
    if (own != source) continue;
    for (const auto& [type, data] : *offered) {
      if (type == mimeType) {
        ++transfersRequested_;
        writers_.send(fd, data);
        return;
      }
    }
  }
  ::close(fd);
}

void DataControl::onCancelled(void* source) {
  auto it = std::find_if(sources_.begin(), sources_.end(), [&](const auto& s) { return s.first == source; });
  if (it != sources_.end()) sources_.erase(it);
  zwlr_data_control_source_v1_destroy(static_cast<Source*>(source));
  if (source != ownSource_) return;
  ownSource_ = nullptr;
  std::lock_guard lock(stateMutex_);
  owned_ = false;
}

void DataControl::destroyOffer(void* offer) {
  if (offer != nullptr) zwlr_data_control_offer_v1_destroy(static_cast<Offer*>(offer));
}

}  // namespace tavu::platform::wayland
