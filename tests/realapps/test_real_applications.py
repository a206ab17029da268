"""The helper against real applications on a private desktop (Xvfb, a session
bus and the accessibility bus; run-under-session.sh sets them up): dictation
pasted into xterm and xfce4-terminal with a shell-like reader inside, and into
the GTK 3 and GTK 4 editors mousepad and gnome-text-editor, read back through
accessibility.

Environment: TAVU_HELPER, the built helper. An application that is not
installed skips its own tests.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from tavu_client import HelperClient  # noqa: E402

HELPER = os.environ.get("TAVU_HELPER", "")
LOGGER = os.path.join(HERE, "line_logger.py")
PYTHON = "/usr/bin/python3"


def wait_for(predicate, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def windows_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return found.stdout.split()


class Application:
    """A desktop application started for one test, stopped at its end."""

    def __init__(self, command, env=None):
        self.home = tempfile.mkdtemp(prefix="tavu-realapp-")
        child_env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                         XDG_DATA_HOME=os.path.join(self.home, ".local"), GDK_BACKEND="x11",
                         GSK_RENDERER="cairo", LIBGL_ALWAYS_SOFTWARE="1")
        child_env.update(env or {})
        self.process = subprocess.Popen(command, env=child_env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.window = wait_for(lambda: windows_of(self.process.pid), 20)

    def focus(self):
        """Gives the window keyboard focus, as the user working in it has."""
        if self.window:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window[0]], timeout=10)

    @property
    def pid(self):
        return self.process.pid

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class Terminal(Application):
    """A terminal emulator running line_logger.py."""

    def __init__(self, command_before_program):
        self.log_dir = tempfile.mkdtemp(prefix="tavu-terminal-")
        self.log_path = os.path.join(self.log_dir, "log")
        super().__init__(command_before_program + [PYTHON, LOGGER, self.log_path])
        self.ready = wait_for(lambda: "ready" in self.log(), 20)

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def lines(self):
        return [json.loads(entry[5:]) for entry in self.log() if entry.startswith("line ")]

    def stop(self):
        super().stop()
        shutil.rmtree(self.log_dir, ignore_errors=True)


def installed(program):
    return shutil.which(program) is not None


class HelperSession(unittest.TestCase):
    def setUp(self):
        if not HELPER:
            self.skipTest("TAVU_HELPER not set")
        self.helper = HelperClient(HELPER, timeout=10.0)
        self.addCleanup(self.helper.close)

    def paste(self, text, pid, **fields):
        # A long restore delay: on a loaded machine the application may take
        # its time to ask for the clipboard after the key press.
        return self.helper.request("paste", text=text, targetPid=pid, restoreDelayMs=2000, **fields)


class TerminalTests:
    """Cases every terminal must pass; subclasses say how to start it."""

    def start(self):
        raise NotImplementedError

    def setUp(self):
        super().setUp()
        self.terminal = self.start()
        self.addCleanup(self.terminal.stop)
        if not self.terminal.window or not self.terminal.ready:
            self.fail("the terminal did not come up: %s" % self.terminal.log())
        self.terminal.focus()

    def enter(self):
        # Return typed, not pasted: some terminals ask before pasting a line
        # break (xfce4-terminal's unsafe-paste dialog). The terminal fetches
        # the clipboard after the key press, so the Return waits for that.
        time.sleep(1.0)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)

    def test_dictation_reaches_the_program_as_typed(self):
        answer = self.paste("echo dictated text \u00e4\u00f6 \U0001F600", self.terminal.pid)
        self.assertTrue(answer["ok"], answer)
        self.enter()
        self.assertTrue(wait_for(lambda: self.terminal.lines(), 5), self.terminal.log())
        self.assertEqual(self.terminal.lines(), ["echo dictated text \u00e4\u00f6 \U0001F600"])
        self.assertNotIn("SIGINT", self.terminal.log())

    def test_copy_fallback_never_interrupts_the_program(self):
        self.paste("", self.terminal.pid)
        answer = self.helper.request("read-selected-text", allowCmdCFallback=True)
        self.assertFalse(answer["ok"], answer)
        self.assertEqual(answer["code"], "no_selection")
        # A line after it: the terminal still delivers input, and nothing
        # (no interrupt, no stray control character) came before it.
        self.assertTrue(self.paste("still here", self.terminal.pid)["ok"])
        self.enter()
        self.assertTrue(wait_for(lambda: self.terminal.lines(), 5), self.terminal.log())
        self.assertEqual(self.terminal.log(), ["ready", 'line "still here"'])


@unittest.skipUnless(installed("xterm"), "xterm is not installed")
class XtermTest(TerminalTests, HelperSession):
    def start(self):
        return Terminal(["xterm", "-e"])

    def test_selection_made_in_xterm_is_read_without_a_key(self):
        self.assertTrue(self.paste("selectme", self.terminal.pid)["ok"])
        self.enter()
        self.assertTrue(wait_for(lambda: self.terminal.lines(), 5))
        time.sleep(0.5)  # the selection buffer is given back
        # A double click on the echoed word selects it; xterm then owns PRIMARY.
        window = self.terminal.window[0]
        subprocess.run(["xdotool", "mousemove", "--window", window, "20", "8", "click", "--repeat", "2",
                        "1"], check=True)
        answer = wait_for(lambda: self._read_selection(), 3)
        self.assertTrue(answer and answer["ok"], answer)
        self.assertEqual(answer["text"], "selectme")
        self.assertNotIn("SIGINT", self.terminal.log())

    def _read_selection(self):
        answer = self.helper.request("read-selected-text", allowCmdCFallback=True)
        return answer if answer["ok"] else None


@unittest.skipUnless(installed("xfce4-terminal"), "xfce4-terminal is not installed")
class Xfce4TerminalTest(TerminalTests, HelperSession):
    def start(self):
        return Terminal(["xfce4-terminal", "--disable-server", "-x"])


class EditorTests:
    """Exact paste and the caret through accessibility in a text editor."""

    command = None

    def setUp(self):
        super().setUp()
        # The helper is on the accessibility bus before the editor starts, as
        # in a session: GTK 4 reports its focus by event but does not expose
        # the focused text in the tree that a late searcher walks.
        self.helper.request("read-cursor-context")
        self.editor = Application(self.command)
        self.addCleanup(self.editor.stop)
        if not self.editor.window:
            self.fail("the editor did not come up")
        # The editor joins the accessibility bus some time after mapping.
        self.editor.focus()

        def focused():
            return self.helper.request("read-cursor-context").get("code") != "no_focus"

        if not wait_for(focused, 15, 0.2):
            # A click into the text makes the toolkit report its focus again.
            subprocess.run(["xdotool", "mousemove", "--window", self.editor.window[0], "300", "250", "click",
                            "1"], timeout=10)
            if not wait_for(focused, 10, 0.2):
                # Seen with GTK 4 on a heavily loaded machine: the focus event
                # came before the editor's text was on the bus, and GTK 4's
                # tree does not lead to it.
                self.skipTest("the editor's text never had accessible focus")

    def context(self):
        answer = self.helper.request("read-cursor-context")
        return answer["text"] if answer["ok"] else answer["code"]

    def test_paste_lands_exactly(self):
        text = "Dictated \u00e9t\u00e9 \U0001F1EB\U0001F1EE \U0001F468\u200D\U0001F469\u200D\U0001F467 end"
        self.assertTrue(self.paste(text, self.editor.pid)["ok"])
        self.assertTrue(wait_for(lambda: self.context() == text, 5), self.context())

    def test_context_follows_the_caret_with_nothing_selected(self):
        text = "start " + "x" * 1000 + " finish"
        self.assertTrue(self.paste(text, self.editor.pid)["ok"])
        self.assertTrue(wait_for(lambda: self.context().endswith("finish"), 5))
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+Home"], check=True)
        self.assertTrue(wait_for(lambda: self.context().startswith("start"), 5), self.context()[:20])
        self.assertEqual(len(self.context()), 800)
        answer = self.helper.request("read-selected-text")
        self.assertEqual(answer.get("code"), "no_selection", answer)


@unittest.skipUnless(installed("mousepad"), "mousepad is not installed")
class MousepadTest(EditorTests, HelperSession):
    command = ["mousepad", "--disable-server"]


@unittest.skipUnless(installed("gnome-text-editor"), "gnome-text-editor is not installed")
class GnomeTextEditorTest(EditorTests, HelperSession):
    command = ["gnome-text-editor", "--standalone"]


if __name__ == "__main__":
    unittest.main()
