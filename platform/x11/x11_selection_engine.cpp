#include "platform/x11/x11_selection_engine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>

namespace tavu::platform::x11 {
namespace {

// How long a clear waits for the write that usually follows it.
constexpr auto kDeferredServeDelay = std::chrono::milliseconds(50);

// Milliseconds from now to `deadline`, rounded up; -1 for no deadline.
int pollTimeout(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a,
                                          std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

std::shared_ptr<SelectionEngine> SelectionEngine::start(const std::string& displayName,
                                                        const std::string& selection) {
  auto connection = SelectionConnection::open(displayName, selection);
  if (!connection) return nullptr;
  std::shared_ptr<SelectionEngine> engine(new SelectionEngine(std::move(connection)));
  if (engine->wakeFd_ < 0) return nullptr;
  engine->thread_ = std::thread([raw = engine.get()] { raw->loop(); });
  return engine;
}

SelectionEngine::SelectionEngine(std::unique_ptr<SelectionConnection> connection)
    : connection_(std::move(connection)) {
  owner_ = std::make_unique<SelectionOwner>(*connection_);
  reader_ = std::make_unique<SelectionReader>(
      *connection_,
      [this](const EventMatch& match, Clock::time_point deadline) { return waitFor(match, deadline); });
  timestampProperty_ = connection_->atom("TAVU_TIMESTAMP");
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SelectionEngine::~SelectionEngine() {
  stop();  // idempotent
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SelectionEngine::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  // No operation runs any more: close now rather than when the last item
  // holding the engine goes, so that no window of ours keeps the selection
  // without answering for it.
  reader_.reset();
  owner_.reset();
  connection_.reset();
}

// --- operations (caller threads)

bool SelectionEngine::run(const std::function<void()>& work) {
  Operation operation{work};
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || stopped_) return false;
    queue_.push_back(&operation);
  }
  wake();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return operation.done; });
  return operation.ran;
}

std::int64_t SelectionEngine::changeCount() {
  std::int64_t count = 0;
  run([&] {
    applyPendingServe();
    countChangesSoFar();
    count = changeCount_;
  });
  return count;
}

void SelectionEngine::serve(std::vector<ServedTarget> targets, bool deferred) {
  run([&] {
    if (deferred) {
      pendingServe_ = std::move(targets);
      pendingDeadline_ = Clock::now() + kDeferredServeDelay;
    } else {
      pendingServe_.reset();
      takeOwnership(targets, serverTime());
    }
  });
}

bool SelectionEngine::serveIfUnchanged(std::vector<ServedTarget> targets, std::int64_t expectedChangeCount) {
  bool served = false;
  run([&] {
    applyPendingServe();
    countChangesSoFar();  // also a SelectionClear already sent to us
    // Taken before the check: a change made after it carries a later time,
    // and the server then ignores our request.
    const xcb_timestamp_t time = owner_->owning() ? owner_->ownedSince() : serverTime();
    countChangesSoFar();
    if (changeCount_ != expectedChangeCount) return;
    served = takeOwnership(targets, time);
  });
  return served;
}

// Any reply will do: events sent before it, ours included, are then queued
// and counted.
void SelectionEngine::countChangesSoFar() {
  XcbPtr<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(connection_->xcb(), xcb_get_input_focus(connection_->xcb()), nullptr));
  drainEvents();
}

bool SelectionEngine::ownsSelection() {
  bool owns = false;
  run([&] {
    applyPendingServe();
    owns = connection_->ownerOf(connection_->selection()) == connection_->window();
    drainEvents();
    owns = owns && owner_->owning();
  });
  return owns;
}

void SelectionEngine::release() {
  run([&] {
    pendingServe_.reset();
    xcb_atom_t selection = connection_->selection();
    if (connection_->ownerOf(selection) == connection_->window()) {
      xcb_set_selection_owner(connection_->xcb(), XCB_NONE, selection, serverTime());
      connection_->ownerOf(selection);  // round trip: the change is counted below
    }
    owner_->disown();
    drainEvents();
  });
}

OwnerTargets SelectionEngine::readTargets() {
  OwnerTargets out;
  run([&] {
    applyPendingServe();
    if (connection_->ownerOf(connection_->selection()) == XCB_NONE) return;
    auto atoms = connection_->atoms({"TARGETS"});
    ReadBudget budget;
    ConvertResult reply = reader_->convert(connection_->selection(), atoms[0], budget);
    if (reply.status == ConvertResult::Status::kTimedOut ||
        reply.status == ConvertResult::Status::kTooLarge) {
      out.status = OwnerTargets::Status::kSilent;
      return;
    }
    // Some owners label the list TARGETS instead of ATOM.
    bool list = reply.status == ConvertResult::Status::kData && reply.format == 32 &&
                (reply.type == XCB_ATOM_ATOM || reply.type == atoms[0]);
    out.status = list ? OwnerTargets::Status::kOk : OwnerTargets::Status::kNoTargets;
    if (!list) return;
    std::vector<xcb_atom_t> targets(reply.data.size() / 4);
    std::memcpy(targets.data(), reply.data.data(), targets.size() * 4);
    out.targets = connection_->atomNames(targets);
  });
  return out;
}

TargetReply SelectionEngine::convert(const std::string& target) {
  TargetReply out;
  run([&] {
    applyPendingServe();
    xcb_atom_t atom = connection_->atom(target);
    if (atom == XCB_NONE) return;
    ReadBudget budget;
    ConvertResult reply = reader_->convert(connection_->selection(), atom, budget);
    out.timedOut =
        reply.status == ConvertResult::Status::kTimedOut || reply.status == ConvertResult::Status::kTooLarge;
    if (reply.status != ConvertResult::Status::kData) return;
    std::string type = connection_->atomNames({reply.type}).front();
    out.data = TargetData{std::move(type), reply.format, std::move(reply.data)};
  });
  return out;
}

// --- the thread

void SelectionEngine::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (runQueued(lock)) continue;
    lock.unlock();
    pump(earliest(owner_->nextExpiry(), pendingServe_ ? std::optional(pendingDeadline_) : std::nullopt));
    lock.lock();
  }
  stopped_ = true;
  failQueued();
}

// Runs the oldest queued operation, if any, with the lock released meanwhile.
bool SelectionEngine::runQueued(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  Operation* operation = queue_.front();
  queue_.pop_front();
  lock.unlock();
  operation->work();
  xcb_flush(connection_->xcb());
  lock.lock();
  operation->ran = true;
  operation->done = true;
  done_.notify_all();
  return true;
}

void SelectionEngine::failQueued() {
  for (Operation* operation : queue_) operation->done = true;
  queue_.clear();
  done_.notify_all();
}

// Handles what has arrived, then sleeps until X input, a wakeup or `until`.
void SelectionEngine::pump(std::optional<Clock::time_point> until) {
  drainEvents();
  xcb_flush(connection_->xcb());
  pollConnection(until.value_or(Clock::time_point::max()), true);
  Clock::time_point now = Clock::now();
  owner_->expireTransfers(now);
  if (pendingServe_ && now >= pendingDeadline_) applyPendingServe();
}

EventPtr SelectionEngine::waitFor(const EventMatch& match, Clock::time_point deadline) {
  xcb_connection_t* c = connection_->xcb();
  for (;;) {
    while (EventPtr event{xcb_poll_for_event(c)}) {
      if (match(*event)) return event;
      dispatch(*event);
    }
    if (connection_->broken() || Clock::now() >= deadline) return nullptr;
    xcb_flush(c);
    pollConnection(earliest(deadline, owner_->nextExpiry()).value(), false);
    owner_->expireTransfers(Clock::now());
  }
}

void SelectionEngine::drainEvents() {
  while (EventPtr event{xcb_poll_for_event(connection_->xcb())}) dispatch(*event);
}

void SelectionEngine::dispatch(const xcb_generic_event_t& event) {
  std::uint8_t type = event.response_type & 0x7F;
  if (type == 0) {
    owner_->handleError(reinterpret_cast<const xcb_generic_error_t&>(event));
  } else if (type == XCB_SELECTION_REQUEST) {
    owner_->handleRequest(reinterpret_cast<const xcb_selection_request_event_t&>(event));
  } else if (type == XCB_SELECTION_CLEAR) {
    owner_->handleSelectionClear(reinterpret_cast<const xcb_selection_clear_event_t&>(event),
                                 event.full_sequence);
  } else if (type == XCB_PROPERTY_NOTIFY) {
    owner_->handlePropertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
  } else if (type == connection_->xfixesSelectionNotify()) {
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection == connection_->selection()) ++changeCount_;
  }
}

// Waits for X input (or, with `withWakeup`, a queued operation) until `deadline`.
bool SelectionEngine::pollConnection(Clock::time_point deadline, bool withWakeup) {
  pollfd fds[2];
  nfds_t count = 0;
  if (!connection_->broken()) fds[count++] = {connection_->fileDescriptor(), POLLIN, 0};
  if (withWakeup) fds[count++] = {wakeFd_, POLLIN, 0};
  if (count == 0) return false;
  std::optional<Clock::time_point> limit;
  if (deadline != Clock::time_point::max()) limit = deadline;
  int ready = ::poll(fds, count, pollTimeout(limit));
  if (withWakeup && ready > 0) {
    std::uint64_t value;
    [[maybe_unused]] auto n = ::read(wakeFd_, &value, sizeof value);
  }
  return ready > 0;
}

void SelectionEngine::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

// --- ownership (thread)

void SelectionEngine::applyPendingServe() {
  if (!pendingServe_) return;
  std::vector<ServedTarget> targets = std::move(*pendingServe_);
  pendingServe_.reset();
  takeOwnership(targets, serverTime());
}

// Data first, then ownership at `time` (a real server time), confirmed by
// asking; whether we own the selection now.
bool SelectionEngine::takeOwnership(const std::vector<ServedTarget>& targets, xcb_timestamp_t time) {
  owner_->setContent(targets);
  xcb_atom_t selection = connection_->selection();
  auto cookie = xcb_set_selection_owner(connection_->xcb(), connection_->window(), selection, time);
  bool owned = connection_->ownerOf(selection) == connection_->window();
  if (owned) {
    owner_->markOwned(time, cookie.sequence);
  } else {
    owner_->disown();
  }
  drainEvents();  // counts the XFixes notification of our own change
  return owned;
}

// A zero-length append to our own window: its PropertyNotify carries the time.
xcb_timestamp_t SelectionEngine::serverTime() {
  xcb_window_t window = connection_->window();
  xcb_atom_t property = timestampProperty_;
  xcb_change_property(connection_->xcb(), XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_INTEGER, 32, 0,
                      nullptr);
  EventPtr event = waitFor(
      [=](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return notify.window == window && notify.atom == property;
      },
      Clock::now() + kConvertTimeout);
  if (!event) return XCB_CURRENT_TIME;
  return reinterpret_cast<const xcb_property_notify_event_t&>(*event).time;
}

}  // namespace tavu::platform::x11
