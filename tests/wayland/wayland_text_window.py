#!/usr/bin/python3
"""A GTK 3 or GTK 4 window with one focused text view, for Wayland sessions.

Arguments: the GTK major version ("3" or "4") and the window title (also its
application id). Prints "ready <pid>" once the window has keyboard focus.
Commands, one per line, each answered with one line:
  text               "text <json>": the view's text
  settext <json>     replace the view's text; "ok"
  quit
"""
import json
import os
import sys

import gi

VERSION = sys.argv[1] if len(sys.argv) > 1 else "3"
TITLE = sys.argv[2] if len(sys.argv) > 2 else "tavu-wayland-window"
gi.require_version("Gtk", VERSION + ".0")
from gi.repository import GLib, Gtk  # noqa: E402


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class TextWindow:
    def __init__(self):
        GLib.set_prgname(TITLE)
        self.view = Gtk.TextView()
        if VERSION == "4":
            self.window = Gtk.Window(title=TITLE)
            self.window.set_child(self.view)
        else:
            self.window = Gtk.Window(title=TITLE)
            self.window.add(self.view)
        self.window.set_default_size(500, 300)
        self.announced = False

    def text(self):
        buf = self.view.get_buffer()
        return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)

    def handle(self, line):
        if line == "text":
            return "text " + json.dumps(self.text())
        if line.startswith("settext "):
            self.view.get_buffer().set_text(json.loads(line[len("settext "):]))
            return "ok"
        if line == "quit":
            self.quit()
            return "ok"
        return "error unknown command"

    def announce_when_focused(self):
        if self.announced:
            return False
        if self.window.is_active():
            self.announced = True
            reply("ready %d" % os.getpid())
            return False
        return True

    def quit(self):
        self.loop.quit()


def main():
    win = TextWindow()
    win.loop = GLib.MainLoop()
    win.window.connect("destroy" if VERSION == "3" else "close-request", lambda *_: win.loop.quit())
    if VERSION == "4":
        win.window.present()
    else:
        win.window.show_all()
    win.view.grab_focus()
    GLib.timeout_add(20, win.announce_when_focused)

    def on_stdin(source, _condition):
        line = source.readline()
        if not line:
            win.loop.quit()
            return False
        reply(win.handle(line.rstrip("\n")))
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_stdin)
    win.loop.run()


if __name__ == "__main__":
    main()
