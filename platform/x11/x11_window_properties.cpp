#include "platform/x11/x11_window_properties.h"

#include <X11/Xatom.h>

#include "platform/x11/x11_display.h"

namespace tavu::platform::x11 {
namespace {

// Large enough for any client list or application name, small enough that a
// hostile property cannot make us allocate much (in 32-bit units).
constexpr long kMaxPropertyLength = 1 << 16;

struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  XPtr<unsigned char> data;
};

Property readProperty(Display* display, Window window, Atom property, Atom type) {
  Property result;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display, window, property, 0, kMaxPropertyLength, False, type, &result.type,
                                  &result.format, &result.count, &after, &data);
  result.data.reset(data);
  if (status != Success || result.data == nullptr) return Property{};
  return result;
}

std::string latin1ToUtf8(const unsigned char* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::vector<unsigned long> readCardinals(Display* display, Window window, Atom property, Atom type) {
  Property read = readProperty(display, window, property, type);
  if (read.format != 32) return {};
  // Xlib hands format-32 items over as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(read.data.get());
  return std::vector<unsigned long>(items, items + read.count);
}

std::optional<unsigned long> readCardinal(Display* display, Window window, Atom property, Atom type) {
  std::vector<unsigned long> items = readCardinals(display, window, property, type);
  if (items.empty()) return std::nullopt;
  return items.front();
}

std::optional<std::string> readText(Display* display, Window window, Atom property) {
  Property read = readProperty(display, window, property, AnyPropertyType);
  if (read.format != 8) return std::nullopt;
  if (read.type == XA_STRING) return latin1ToUtf8(read.data.get(), read.count);
  return std::string(reinterpret_cast<const char*>(read.data.get()), read.count);
}

bool hasProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                  &count, &after, &data);
  XPtr<unsigned char> owned(data);
  return status == Success && type != None;
}

std::optional<Window> parentOf(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  XPtr<Window> owned(children);
  if (parent == 0 || window == root) return std::nullopt;
  return parent;
}

std::vector<Window> childrenOf(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return {};
  XPtr<Window> owned(children);
  if (children == nullptr) return {};
  return std::vector<Window>(children, children + count);
}

bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  return attributes.map_state == IsViewable;
}

}  // namespace tavu::platform::x11
