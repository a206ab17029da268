#include "platform/wayland/wayland_sway_workspace.h"

#include <simdjson.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavu::platform::wayland {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kRunCommand = 0;
constexpr std::uint32_t kGetTree = 4;
// A reply larger than this is no tree we can use.
constexpr std::uint32_t kMaximumReply = 64 * 1024 * 1024;

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Found {
  std::optional<RunningApplication> app;
};

// Walks the tree depth first; a view is a node with a pid.
void visit(simdjson::dom::element node, std::int32_t pid, Found& found) {
  if (found.app) return;
  std::int64_t nodePid = 0;
  bool focused = false;
  if (node["pid"].get(nodePid) == simdjson::SUCCESS && nodePid > 0) {
    if (node["focused"].get(focused) != simdjson::SUCCESS) focused = false;
    if ((pid == 0 && focused) || (pid != 0 && nodePid == pid)) {
      RunningApplication app;
      app.processIdentifier = static_cast<std::int32_t>(nodePid);
      app.isActive = focused;
      std::string_view appId;
      if (node["app_id"].get(appId) == simdjson::SUCCESS && !appId.empty()) {
        app.localizedName = std::string(appId);
        app.bundleIdentifier = std::string(appId);
      } else if (node["window_properties"]["class"].get(appId) == simdjson::SUCCESS) {
        app.localizedName = std::string(appId);
        app.bundleIdentifier = std::string();
      }
      found.app = std::move(app);
      return;
    }
  }
  for (const char* children : {"nodes", "floating_nodes"}) {
    simdjson::dom::array list;
    if (node[children].get(list) != simdjson::SUCCESS) continue;
    for (simdjson::dom::element child : list) visit(child, pid, found);
  }
}

}  // namespace

std::unique_ptr<SwayWorkspace> SwayWorkspace::fromEnvironment() {
  const char* path = std::getenv("SWAYSOCK");
  if (path == nullptr || path[0] == '\0') return nullptr;
  return std::make_unique<SwayWorkspace>(path);
}

std::optional<RunningApplication> applicationInSwayTree(const std::string& treeJson, std::int32_t pid) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(treeJson).get(root) != simdjson::SUCCESS) return std::nullopt;
  Found found;
  visit(root, pid, found);
  // Another process's window may have focus while `pid` has one too: a
  // window of `pid` found first is still the answer, inactive unless focused.
  return found.app;
}

std::optional<RunningApplication> SwayWorkspace::frontmostApplication() {
  auto tree = request(kGetTree, "");
  if (!tree) return std::nullopt;
  return applicationInSwayTree(*tree, 0);
}

std::optional<RunningApplication> SwayWorkspace::runningApplication(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  auto tree = request(kGetTree, "");
  if (!tree) return std::nullopt;
  return applicationInSwayTree(*tree, pid);
}

void SwayWorkspace::activateApplication(std::int32_t pid) {
  if (pid <= 0) return;
  request(kRunCommand, "[pid=" + std::to_string(pid) + "] focus");
}

std::optional<std::string> SwayWorkspace::request(std::uint32_t type, const std::string& payload) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> reply;
  timeval limit{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::vector<char> message(sizeof kMagic + 8);
    std::memcpy(message.data(), kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::memcpy(message.data() + sizeof kMagic, &length, 4);
    std::memcpy(message.data() + sizeof kMagic + 4, &type, 4);
    message.insert(message.end(), payload.begin(), payload.end());
    char header[sizeof kMagic + 8];
    if (writeAll(fd, message.data(), message.size()) && readAll(fd, header, sizeof header) &&
        std::memcmp(header, kMagic, sizeof kMagic) == 0) {
      std::uint32_t size = 0;
      std::memcpy(&size, header + sizeof kMagic, 4);
      std::string body(size <= kMaximumReply ? size : 0, '\0');
      if (size <= kMaximumReply && readAll(fd, body.data(), body.size())) reply = std::move(body);
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace tavu::platform::wayland
