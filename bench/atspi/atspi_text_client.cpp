// The least a program can do to read the text around the caret over AT-SPI:
// the baseline of the helper's cursor-context request. It finds the focused
// text element of one application once, then answers each line of its input:
//   whole    reads the element's whole text, then cuts 800 characters on each
//            side of the caret
//   window   reads only the characters from 800 before the caret to 800 after
// with one line: the byte length of the text cut, or "error".
//   atspi_text_client PID
#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr int kRadius = 800;

// The byte offset of code point `count` in UTF-8 `text` (its end when shorter).
std::size_t byteOffset(std::string_view text, long count) {
  std::size_t at = 0;
  for (; count > 0 && at < text.size(); --count) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

bool isFocusedText(AtspiAccessible* accessible) {
  AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
  bool focused = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
  if (states != nullptr) g_object_unref(states);
  if (!focused) return false;
  AtspiText* text = atspi_accessible_get_text_iface(accessible);
  if (text == nullptr) return false;
  g_object_unref(text);
  return true;
}

// A new reference to the focused text element under `root`, or null.
AtspiAccessible* findFocusedText(AtspiAccessible* root, int depth) {
  if (isFocusedText(root)) return static_cast<AtspiAccessible*>(g_object_ref(root));
  if (depth == 0) return nullptr;
  int children = atspi_accessible_get_child_count(root, nullptr);
  for (int i = 0; i < children; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr);
    if (child == nullptr) continue;
    AtspiAccessible* found = findFocusedText(child, depth - 1);
    g_object_unref(child);
    if (found != nullptr) return found;
  }
  return nullptr;
}

AtspiAccessible* findElement(unsigned pid) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  int apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < apps && found == nullptr; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    if (atspi_accessible_get_process_id(app, nullptr) == pid) found = findFocusedText(app, 12);
    g_object_unref(app);
  }
  g_object_unref(desktop);
  return found;
}

// The length of what was cut, or -1 when a call failed.
long readContext(AtspiAccessible* element, bool whole) {
  AtspiText* text = atspi_accessible_get_text_iface(element);
  if (text == nullptr) return -1;
  GError* error = nullptr;
  int caret = atspi_text_get_caret_offset(text, &error);
  long cut = -1;
  if (error == nullptr) {
    if (whole) {
      int count = atspi_text_get_character_count(text, &error);
      gchar* all = error == nullptr ? atspi_text_get_text(text, 0, count, &error) : nullptr;
      if (all != nullptr) {
        std::string_view view(all);
        std::size_t from = byteOffset(view, std::max(caret - kRadius, 0));
        std::size_t to = byteOffset(view, static_cast<long>(caret) + kRadius);
        cut = static_cast<long>(std::string(view.substr(from, to - from)).size());
        g_free(all);
      }
    } else {
      gchar* part = atspi_text_get_text(text, std::max(caret - kRadius, 0), caret + kRadius, &error);
      if (part != nullptr) {
        cut = static_cast<long>(std::string(part).size());
        g_free(part);
      }
    }
  }
  if (error != nullptr) {
    g_error_free(error);
    cut = -1;
  }
  g_object_unref(text);
  return cut;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: atspi_text_client PID\n");
    return 2;
  }
  const auto pid = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  if (atspi_init() > 1) {
    std::fprintf(stderr, "no accessibility bus\n");
    return 1;
  }
  AtspiAccessible* element = nullptr;
  for (std::string line; std::getline(std::cin, line);) {
    if (element == nullptr) element = findElement(pid);
    long cut = element != nullptr ? readContext(element, line == "whole") : -1;
    if (cut < 0 && element != nullptr) {
      g_object_unref(element);
      element = nullptr;
    }
    if (cut < 0) {
      std::puts("error");
    } else {
      std::printf("%ld\n", cut);
    }
    std::fflush(stdout);
  }
  if (element != nullptr) g_object_unref(element);
  return 0;
}
