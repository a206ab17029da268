#include "platform/atspi/atspi_bus_address.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tavu::platform::atspi {

namespace {

bool nonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool userBusSocketExists() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeDir == nullptr || runtimeDir[0] == '\0') return false;
  struct stat info {};
  return ::stat((std::string(runtimeDir) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The bus launcher of an X session advertises the address on the root window.
bool rootWindowAdvertisesBus() {
  if (!nonEmptyVariable("DISPLAY")) return false;
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return false;
  Atom property = XInternAtom(display.get(), "AT_SPI_BUS", True);
  if (property == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), property, 0, 1024, False,
                                  AnyPropertyType, &type, &format, &items, &remaining, &data);
  bool found = status == Success && data != nullptr && items > 0;
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

bool accessibilityBusFindable() {
  return nonEmptyVariable("AT_SPI_BUS_ADDRESS") || nonEmptyVariable("DBUS_SESSION_BUS_ADDRESS") ||
         userBusSocketExists() || rootWindowAdvertisesBus();
}

}  // namespace tavu::platform::atspi
