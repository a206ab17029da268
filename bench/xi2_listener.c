/* The physical baseline of the key tap: the least a program can do to report
 * every key: select XInput 2 raw key and button events on the root window
 * and print one short JSON line for each, from one thread. Prints "ready"
 * once the server delivers; ends when standard input closes. */
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return 1;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask = {XIAllMasterDevices, (int)sizeof bits, bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSync(display, False);
  setvbuf(stdout, NULL, _IONBF, 0);
  puts("ready");
  struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode) continue;
      if (!XGetEventData(display, &e.xcookie)) continue;
      const XIRawEvent* raw = e.xcookie.data;
      printf("{\"ev\":\"%s\",\"code\":%d}\n", raw->evtype == XI_RawKeyRelease ? "keyup" : "keydown",
             raw->detail);
      XFreeEventData(display, &e.xcookie);
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) break;
  }
  XCloseDisplay(display);
  return 0;
}
