#include "platform/atspi/atspi_session.h"

#include <atspi/atspi.h>

#include <deque>

#include "platform/atspi/atspi_bus_address.h"
#include "platform/atspi/atspi_context.h"

namespace tavu::platform::atspi {

namespace {

// A libatspi call waits at most this long for an application (libdbus may
// wait twice: a stopped application costs 300-600 ms). No longer grace period
// for newly seen applications: their first calls would otherwise wait 15 s.
constexpr int kCallTimeoutMs = 300;
constexpr int kStartupGraceMs = 0;

// How long the last holder waits for the thread to wind down before leaving
// it to finish alone.
constexpr std::chrono::milliseconds kStopWait{2000};

// libatspi is process-wide: one session thread at a time may own it, and it
// is initialised once per process (a second atspi_init after atspi_exit
// yields defunct objects). Both guarded by libraryOwner().
std::mutex& libraryOwner() {
  static std::mutex owner;
  return owner;
}
bool libraryReady = false;

// Shares the running session between the holders of one process.
std::mutex sharedSessionMutex;
std::weak_ptr<AtspiSession> sharedSession;

// Called with libraryOwner() held.
bool initLibrary() {
  if (libraryReady) return true;
  if (!accessibilityBusFindable()) return false;
  atspi_set_timeout(kCallTimeoutMs, kStartupGraceMs);
  int status = atspi_init();
  if (status == 0 || status == 1) {
    libraryReady = true;
    return true;
  }
  // A failed init leaves libatspi marked initialised without a bus, where any
  // call aborts the process; reset it so a later attempt starts clean.
  atspi_exit();
  return false;
}

}  // namespace

struct AtspiSession::State {
  enum class Phase { kStarting, kRunning, kFailed, kEnded };

  std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::kStarting;
  bool stopRequested = false;
  bool exited = false;
  std::thread::id threadId;
  std::deque<Task> tasks;

  // Session thread only.
  GMainLoop* loop = nullptr;
  AtspiContext* context = nullptr;

  void setPhase(Phase next) {
    std::lock_guard lock(mutex);
    phase = next;
    changed.notify_all();
  }
  std::optional<Task> popTask() {
    std::lock_guard lock(mutex);
    if (tasks.empty()) return std::nullopt;
    Task task = std::move(tasks.front());
    tasks.pop_front();
    return task;
  }
  bool hasWork() {
    std::lock_guard lock(mutex);
    return !tasks.empty() || stopRequested;
  }
  bool stopping() {
    std::lock_guard lock(mutex);
    return stopRequested;
  }
};

namespace {

using StatePtr = std::shared_ptr<AtspiSession::State>;

void runQueuedTasks(AtspiSession::State& state) {
  while (auto task = state.popTask()) (*task)(*state.context);
}

// The session thread's own source on the default context: ready whenever a
// task is queued or a stop was asked for. Other threads only queue under the
// mutex and wake the context. GLib never dispatches a source inside its own
// dispatch, so a task that pumps the main context cannot start another task.
struct TaskSource {
  GSource source;
  AtspiSession::State* state;
};

gboolean prepareTasks(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<TaskSource*>(source)->state->hasWork();
}

gboolean checkTasks(GSource* source) { return reinterpret_cast<TaskSource*>(source)->state->hasWork(); }

gboolean dispatchTasks(GSource* source, GSourceFunc, gpointer) {
  AtspiSession::State& state = *reinterpret_cast<TaskSource*>(source)->state;
  runQueuedTasks(state);
  if (state.stopping()) g_main_loop_quit(state.loop);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs taskSourceFuncs{prepareTasks, checkTasks, dispatchTasks, nullptr, nullptr, nullptr};

void wakeSessionThread() { g_main_context_wakeup(nullptr); }

// The loop of a running session: serves tasks until asked to stop, then runs
// what is still queued (releases of elements) before refusing new work.
void serveTasks(AtspiSession::State& state) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GSource* source = g_source_new(&taskSourceFuncs, sizeof(TaskSource));
  reinterpret_cast<TaskSource*>(source)->state = &state;
  {
    AtspiContext context;
    state.context = &context;
    state.loop = loop;
    g_source_attach(source, nullptr);
    state.setPhase(AtspiSession::State::Phase::kRunning);
    // The last holder may have let go while libatspi was still starting.
    if (!state.stopping()) g_main_loop_run(loop);
    runQueuedTasks(state);
    state.setPhase(AtspiSession::State::Phase::kEnded);
    runQueuedTasks(state);
    g_source_destroy(source);
    state.context = nullptr;
  }
  g_source_unref(source);
  state.loop = nullptr;
  g_main_loop_unref(loop);
}

void runSession(const StatePtr& state) {
  std::lock_guard owner(libraryOwner());
  {
    std::lock_guard lock(state->mutex);
    state->threadId = std::this_thread::get_id();
  }
  if (initLibrary()) {
    serveTasks(*state);
  } else {
    state->setPhase(AtspiSession::State::Phase::kFailed);
  }
  std::lock_guard lock(state->mutex);
  state->exited = true;
  state->changed.notify_all();
}

}  // namespace

std::shared_ptr<AtspiSession> AtspiSession::acquire(std::chrono::milliseconds bound) {
  std::lock_guard shared(sharedSessionMutex);
  if (auto running = sharedSession.lock()) return running;

  auto state = std::make_shared<State>();
  std::shared_ptr<AtspiSession> session(new AtspiSession(state, std::thread(runSession, state)));
  bool running = false;
  {
    std::unique_lock lock(state->mutex);
    state->changed.wait_for(lock, bound, [&] { return state->phase != State::Phase::kStarting; });
    running = state->phase == State::Phase::kRunning;
  }
  if (!running) return nullptr;
  sharedSession = session;
  return session;
}

AtspiSession::AtspiSession(std::shared_ptr<State> state, std::thread thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}

AtspiSession::~AtspiSession() {
  bool wasRunning = false;
  bool stillStarting = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopRequested = true;
    wasRunning = state_->phase == State::Phase::kRunning;
    stillStarting = state_->phase == State::Phase::kStarting;
  }
  if (wasRunning) wakeSessionThread();
  if (onSessionThread()) {
    // The last holder let go inside a task: the loop stops after it.
    thread_.detach();
    return;
  }
  bool exited = false;
  {
    std::unique_lock lock(state_->mutex);
    exited = state_->changed.wait_for(lock, stillStarting ? std::chrono::milliseconds(0) : kStopWait,
                                      [this] { return state_->exited; });
  }
  // Still inside atspi_init (a bus that does not answer): it ends by itself.
  if (exited) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool AtspiSession::post(Task task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->phase == State::Phase::kFailed || state_->phase == State::Phase::kEnded) return false;
    state_->tasks.push_back(std::move(task));
  }
  wakeSessionThread();
  return true;
}

bool AtspiSession::onSessionThread() const {
  std::lock_guard lock(state_->mutex);
  return state_->threadId == std::this_thread::get_id();
}

void AtspiSession::releaseLater(AccessibleRef accessible) {
  if (!accessible) return;
  if (onSessionThread()) {
    accessible.reset();
    return;
  }
  AtspiAccessible* raw = accessible.release();
  // A session that already ended keeps the reference: the process is ending.
  post([raw](AtspiContext&) { AccessibleRef::adopt(raw).reset(); });
}

}  // namespace tavu::platform::atspi
