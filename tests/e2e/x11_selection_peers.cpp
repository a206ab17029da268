#include "tests/e2e/x11_selection_peers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavu::test {
namespace {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Ptr = std::unique_ptr<T, Free>;

// Runs xclip; with `capture` its standard output is returned, otherwise it
// goes to /dev/null (a backgrounded xclip would keep a pipe open forever).
XclipResult runProcess(const std::string& display, const std::vector<std::string>& args, bool capture) {
  int fds[2] = {-1, -1};
  if (capture && ::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(capture ? fds[1] : null, 1);
    ::dup2(null, 2);
    ::dup2(null, 0);
    ::setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("xclip")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp("xclip", argv.data());
    ::_exit(127);
  }
  XclipResult result;
  if (capture) {
    ::close(fds[1]);
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
    ::close(fds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool isEvent(xcb_generic_event_t* event, std::uint8_t type) {
  return event != nullptr && (event->response_type & 0x7F) == type;
}

void notify(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t event{};
  event.response_type = XCB_SELECTION_NOTIFY;
  event.time = request.time;
  event.requestor = request.requestor;
  event.selection = request.selection;
  event.target = request.target;
  event.property = property;
  xcb_send_event(c, 0, request.requestor, 0, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// Answers a request on CLIPBOARD from `copies`, small data only.
void serveCopies(TestClient& client, const xcb_selection_request_event_t& request, const Copies& copies,
                 bool listTargets) {
  xcb_connection_t* c = client.xcb();
  xcb_atom_t property = XCB_NONE;
  bool clipboard = request.selection == client.atom("CLIPBOARD");
  if (clipboard && listTargets && request.target == client.atom("TARGETS")) {
    std::vector<xcb_atom_t> list{request.target};
    for (const auto& [target, copy] : copies) list.push_back(target);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(list.size()), list.data());
    property = request.property;
  } else if (auto it = copies.find(request.target); clipboard && it != copies.end()) {
    const auto& [type, data] = it->second;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, type, 8,
                        static_cast<std::uint32_t>(data.size()), data.data());
    property = request.property;
  }
  notify(c, request, property);
}

// Serves requests until `stop`.
void serveUntil(TestClient& client, const std::atomic<bool>& stop,
                const std::function<void(const xcb_selection_request_event_t&)>& handle) {
  while (!stop) {
    Ptr<xcb_generic_event_t> event(client.nextEvent(20));
    if (isEvent(event.get(), XCB_SELECTION_REQUEST)) {
      handle(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
    }
  }
}

}  // namespace

XclipResult runXclip(const std::string& display, const std::vector<std::string>& args) {
  return runProcess(display, args, true);
}

bool xclipCopy(const std::string& display, const std::string& type, const ByteString& data) {
  char path[] = "/tmp/tavu-xclip-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return false;
  bool written = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::close(fd);
  int status =
      written ? runProcess(display, {"-selection", "clipboard", "-t", type, "-i", path}, false).status : -1;
  ::unlink(path);
  return status == 0;
}

std::vector<std::string> xclipTargets(const std::string& display) {
  std::vector<std::string> out;
  ByteString text = runXclip(display, {"-selection", "clipboard", "-o", "-t", "TARGETS"}).out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != ByteString::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// --- TestClient

TestClient::TestClient(const std::string& display) {
  connection_ = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  window_ = xcb_generate_id(connection_);
  std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
}

TestClient::~TestClient() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

xcb_atom_t TestClient::atom(const std::string& name) {
  Ptr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr));
  return reply ? reply->atom : XCB_NONE;
}

std::string TestClient::atomName(xcb_atom_t atom) {
  Ptr<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!reply) return "";
  return std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

xcb_generic_event_t* TestClient::nextEvent(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (auto* event = xcb_poll_for_event(connection_)) return event;
    if (xcb_connection_has_error(connection_) || std::chrono::steady_clock::now() >= deadline) return nullptr;
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&fd, 1, 10);
  }
}

std::optional<xcb_atom_t> TestClient::convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                                              bool clear) {
  if (clear) xcb_delete_property(connection_, window_, property);
  xcb_convert_selection(connection_, window_, selection, target, property, XCB_CURRENT_TIME);
  xcb_flush(connection_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    Ptr<xcb_generic_event_t> event(nextEvent(100));
    if (!isEvent(event.get(), XCB_SELECTION_NOTIFY)) continue;
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
    if (notify->target == target) return notify->property;
  }
  return std::nullopt;
}

std::pair<xcb_atom_t, ByteString> TestClient::readProperty(xcb_atom_t property, bool remove) {
  Ptr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, remove, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
      nullptr));
  if (!reply) return {XCB_NONE, {}};
  const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return {reply->type, ByteString(data, data + xcb_get_property_value_length(reply.get()))};
}

// --- SilentOwner

SilentOwner::SilentOwner(const std::string& display) : client_(display) {
  if (!client_.ok()) return;
  xcb_set_selection_owner(client_.xcb(), client_.window(), client_.atom("CLIPBOARD"), XCB_CURRENT_TIME);
  xcb_flush(client_.xcb());
}

bool SilentOwner::owns() {
  Ptr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      client_.xcb(), xcb_get_selection_owner(client_.xcb(), client_.atom("CLIPBOARD")), nullptr));
  return reply && reply->owner == client_.window();
}

// --- requestors

bool startIncrAndVanish(const std::string& display, const std::string& target) {
  TestClient client(display);
  if (!client.ok()) return false;
  xcb_atom_t property = client.atom("VANISHING");
  auto answer = client.convert(client.atom("CLIPBOARD"), client.atom(target), property);
  if (!answer || *answer == XCB_NONE) return false;
  bool incr = client.readProperty(property, true).first == client.atom("INCR");
  // Wait for the first chunk, then leave without taking it.
  for (int i = 0; i < 100; ++i) {
    Ptr<xcb_generic_event_t> event(client.nextEvent(20));
    if (!isEvent(event.get(), XCB_PROPERTY_NOTIFY)) continue;
    auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
    if (notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE) break;
  }
  return incr;
}

MultipleResult convertMultiple(const std::string& display, const std::vector<std::string>& targets) {
  MultipleResult result;
  TestClient client(display);
  if (!client.ok()) return result;
  std::vector<xcb_atom_t> pairs;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    pairs.push_back(client.atom(targets[i]));
    pairs.push_back(client.atom("MULTIPLE_PART_" + std::to_string(i)));
  }
  xcb_atom_t list = client.atom("MULTIPLE_LIST");
  xcb_change_property(client.xcb(), XCB_PROP_MODE_REPLACE, client.window(), list, client.atom("ATOM_PAIR"),
                      32, static_cast<std::uint32_t>(pairs.size()), pairs.data());
  auto answer = client.convert(client.atom("CLIPBOARD"), client.atom("MULTIPLE"), list, false);
  if (!answer || *answer != list) return result;
  result.answered = true;
  ByteString raw = client.readProperty(list, true).second;
  std::vector<xcb_atom_t> back(raw.size() / 4);
  std::memcpy(back.data(), raw.data(), back.size() * 4);
  for (std::size_t i = 0; i + 1 < back.size() && i / 2 < targets.size(); i += 2) {
    bool converted = back[i + 1] != XCB_NONE;
    result.converted.emplace_back(targets[i / 2], converted);
    if (converted) result.data[targets[i / 2]] = client.readProperty(back[i + 1], true).second;
  }
  return result;
}

// --- MiniClipboardManager

MiniClipboardManager::MiniClipboardManager(const std::string& display) : client_(display) {
  if (!client_.ok()) return;
  clipboard_ = client_.atom("CLIPBOARD");
  manager_ = client_.atom("CLIPBOARD_MANAGER");
  saveTargets_ = client_.atom("SAVE_TARGETS");
  targets_ = client_.atom("TARGETS");
  xcb_set_selection_owner(client_.xcb(), client_.window(), manager_, XCB_CURRENT_TIME);
  Ptr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      client_.xcb(), xcb_get_selection_owner(client_.xcb(), manager_), nullptr));
  if (!owner || owner->owner != client_.window()) return;
  ready_ = true;
  thread_ = std::thread([this] { run(); });
}

MiniClipboardManager::~MiniClipboardManager() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void MiniClipboardManager::run() {
  serveUntil(client_, stop_, [this](const xcb_selection_request_event_t& request) {
    if (request.selection == manager_ && request.target == saveTargets_) {
      save(request);
    } else {
      serveCopies(client_, request, copies_, true);
    }
  });
}

void MiniClipboardManager::save(const xcb_selection_request_event_t& request) {
  xcb_connection_t* c = client_.xcb();
  Ptr<xcb_get_property_reply_t> list(xcb_get_property_reply(
      c, xcb_get_property(c, 0, request.requestor, request.property, XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (list) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    int count = xcb_get_property_value_length(list.get()) / 4;
    xcb_atom_t property = client_.atom("MANAGER_COPY");
    for (int i = 0; i < count; ++i) {
      auto answer = client_.convert(clipboard_, atoms[i], property);
      if (answer && *answer != XCB_NONE) copies_[atoms[i]] = client_.readProperty(property, true);
    }
  }
  xcb_set_selection_owner(c, client_.window(), clipboard_, XCB_CURRENT_TIME);
  // Set before the owner hears back: it may exit, and the test ask, at once.
  saved_ = !copies_.empty();
  notify(c, request, copies_.empty() ? XCB_NONE : request.property);
}

// --- TargetsLessOwner

TargetsLessOwner::TargetsLessOwner(const std::string& display,
                                   const std::map<std::string, ByteString>& targets)
    : client_(display) {
  if (!client_.ok()) return;
  for (const auto& [name, data] : targets) {
    xcb_atom_t atom = client_.atom(name);
    copies_[atom] = {atom, data};
  }
  xcb_set_selection_owner(client_.xcb(), client_.window(), client_.atom("CLIPBOARD"), XCB_CURRENT_TIME);
  xcb_flush(client_.xcb());
  thread_ = std::thread([this] {
    serveUntil(client_, stop_,
               [this](const auto& request) { serveCopies(client_, request, copies_, false); });
  });
}

TargetsLessOwner::~TargetsLessOwner() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool TargetsLessOwner::owns() {
  Ptr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      client_.xcb(), xcb_get_selection_owner(client_.xcb(), client_.atom("CLIPBOARD")), nullptr));
  return reply && reply->owner == client_.window();
}

}  // namespace tavu::test
