#!/usr/bin/python3
"""A GTK 3 window with known text widgets, driven line by line over stdin.

Widgets (by name): "view" (GtkTextView), "entry" (GtkEntry), "password"
(GtkEntry with visibility off), "check" (GtkCheckButton), "slider" (GtkScale).

The view starts with "Hello 😀 world\nsecond line", the entry with
"entry 😀", the password with "s3cret"; the view has focus.
Arguments: the window title, and optionally the application name that the
desktop shows for it (its WM_CLASS class).
Prints "ready <pid>" once the window is mapped and focused. Commands, one per
line, each answered with one line ("ok", "text <json>" or "error <why>"):
  settext NAME <json string>   replace the text of view/entry/password
  select NAME START END        select code points [START, END) and focus NAME
  caret NAME OFFSET            put the caret at a code point, nothing selected
  focus NAME                   give NAME keyboard focus and present the window
  check 0|1 / slider VALUE     set the checkbox / slider
  text NAME                    report the text of view/entry/password
  active                       "text true" when the window has keyboard focus
  xid                          "text <X window id>" of the top-level window
  quit
"""
import json
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


class TextWindow:
    def __init__(self, title):
        self.window = Gtk.Window(title=title)
        self.window.set_default_size(600, 400)
        self.window.connect("destroy", Gtk.main_quit)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        self.view = Gtk.TextView()
        self.entry = Gtk.Entry()
        self.password = Gtk.Entry()
        self.password.set_visibility(False)
        self.check = Gtk.CheckButton(label="Check")
        self.slider = Gtk.Scale.new_with_range(Gtk.Orientation.HORIZONTAL, 0, 100, 1)
        for widget in (self.view, self.entry, self.password, self.check, self.slider):
            packed = widget
            if widget is self.view and os.environ.get("GTK_TEXT_WINDOW_SCROLLED") == "1":
                # Megabytes of text: without scrolling the window grows to the
                # text's height and laying it out takes seconds more.
                packed = Gtk.ScrolledWindow()
                packed.add(widget)
            box.pack_start(packed, widget is self.view, True, 0)
        self.window.add(box)
        self.widgets = {"view": self.view, "entry": self.entry, "password": self.password,
                        "check": self.check, "slider": self.slider}
        self.set_text("view", "Hello \U0001F600 world\nsecond line")
        self.set_text("entry", "entry \U0001F600")
        self.set_text("password", "s3cret")

    def set_text(self, name, text):
        if name == "view":
            self.view.get_buffer().set_text(text)
        else:
            self.widgets[name].set_text(text)

    def get_text(self, name):
        if name == "view":
            buf = self.view.get_buffer()
            return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)
        return self.widgets[name].get_text()

    def select(self, name, start, end):
        self.focus(name)
        if name == "view":
            buf = self.view.get_buffer()
            buf.select_range(buf.get_iter_at_offset(end), buf.get_iter_at_offset(start))
        else:
            self.widgets[name].select_region(start, end)

    def focus(self, name):
        self.window.present()
        self.widgets[name].grab_focus()

    def handle(self, words, line):
        cmd = words[0]
        if cmd == "settext":
            self.set_text(words[1], json.loads(line.split(" ", 2)[2]))
        elif cmd == "select":
            self.select(words[1], int(words[2]), int(words[3]))
        elif cmd == "caret":
            self.select(words[1], int(words[2]), int(words[2]))
        elif cmd == "focus":
            self.focus(words[1])
        elif cmd == "check":
            self.check.set_active(words[1] == "1")
        elif cmd == "slider":
            self.slider.set_value(float(words[1]))
        elif cmd == "text":
            return "text " + json.dumps(self.get_text(words[1]))
        elif cmd == "active":
            return "text " + json.dumps(self.window.is_active())
        elif cmd == "xid":
            return "text " + json.dumps(self.window.get_window().get_xid())
        elif cmd == "quit":
            Gtk.main_quit()
        else:
            return "error unknown command"
        return "ok"


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def on_stdin(window, source, _condition):
    line = source.readline()
    if not line:
        Gtk.main_quit()
        return False
    line = line.rstrip("\n")
    words = line.split(" ")
    try:
        answer = window.handle(words, line)
    except (KeyError, IndexError, ValueError) as error:
        answer = "error " + str(error)
    # Let GTK finish the focus and selection changes before the test looks.
    while Gtk.events_pending():
        Gtk.main_iteration_do(False)
    reply(answer)
    return True


def on_mapped(window):
    window.focus("view")
    while Gtk.events_pending():
        Gtk.main_iteration_do(False)
    reply("ready %d" % os.getpid())
    return False


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "tavu-text-window"
    if len(sys.argv) > 2:
        # Before the first window: the class is fixed when a window is realized.
        GLib.set_prgname(sys.argv[2].lower().replace(" ", "-"))
        GLib.set_application_name(sys.argv[2])
        Gdk.set_program_class(sys.argv[2])
    window = TextWindow(title)
    window.window.show_all()
    window.window.connect("map-event", lambda *_: GLib.idle_add(on_mapped, window) and False)
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, lambda s, c: on_stdin(window, s, c))
    Gtk.main()


if __name__ == "__main__":
    main()
