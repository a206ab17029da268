"""What the demo (tools/demo.py) needs around the helper: a readable transcript,
the GTK text window it pastes into, and the command-line X tools (xclip,
xdotool) that stand in for the user."""
import json
import os
import select
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINDOW_SCRIPT = os.path.join(ROOT, "tests", "e2e", "gtk_text_window.py")
SYSTEM_PYTHON = "/usr/bin/python3"  # the one that has the GTK bindings (python3-gi)

# Key codes in the key-tap lines are the Mac virtual key codes.
KEY_NAMES = {0: "A", 4: "H", 34: "I", 56: "left Shift", 60: "right Shift", 59: "left Control", 58: "left Alt",
             55: "left Super"}


def compact(message):
    """A message as it travels on the wire: one compact JSON line."""
    return json.dumps(message, ensure_ascii=False, separators=(",", ":"))


def shorten(text, limit=70):
    return text if len(text) <= limit else text[:limit - 1] + "…"


class Transcript:
    """Prints numbered steps, the lines exchanged with the helper (→ to it,
    ← from it) and captions."""

    def __init__(self):
        self.number = 0
        self.started = time.monotonic()

    def step(self, title):
        self.number += 1
        print("\n%d. %s" % (self.number, title), flush=True)

    def note(self, text):
        print("   " + text, flush=True)

    def command(self, argv, output=None):
        line = "   $ " + " ".join(argv)
        print(line if output is None else "%s   ⇒ %s" % (line, output), flush=True)

    def trace(self, kind, message):
        """The client's trace hook: shows requests and responses, hides secrets."""
        if "secret" in message:
            message = dict(message, secret="<%d hex characters, fresh for this run>" % len(message["secret"]))
        arrow = {"request": "→", "response": "←", "event": "←", "dropped": "← (late, dropped)"}[kind]
        print("   %s %s%s" % (arrow, compact(message), self.caption(message)), flush=True)

    @staticmethod
    def caption(message):
        event = message.get("ev")
        if event in ("keydown", "keyup"):
            held = [name for name in ("ctrl", "shift", "alt", "meta") if message.get(name)]
            key = KEY_NAMES.get(message["vk"], "key %d" % message["vk"])
            return "   (%s %s%s)" % (key, "down" if event == "keydown" else "up",
                                     ", held: " + "+".join(held) if held else "")
        if event == "mousedown":
            return "   (mouse button pressed)"
        return ""

    def elapsed(self):
        return time.monotonic() - self.started


class DemoWindow:
    """The GTK 3 text window of tests/e2e/gtk_text_window.py in a child process,
    driven over its stdin (see that file for the commands)."""

    def __init__(self, title, app_name, log_path, timeout=20.0):
        env = dict(os.environ, GDK_BACKEND="x11", GSETTINGS_BACKEND="memory")
        env.pop("NO_AT_BRIDGE", None)
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen([SYSTEM_PYTHON, WINDOW_SCRIPT, title, app_name], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.log, env=env, text=True,
                                     start_new_session=True)  # closed by the demo, even after a Ctrl-C
        self.pid = self.proc.pid
        ready = self._read_line(timeout)
        if not ready.startswith("ready "):
            self.close()
            raise RuntimeError("the GTK window did not start")

    def _read_line(self, timeout):
        readable, _, _ = select.select([self.proc.stdout], [], [], timeout)
        return self.proc.stdout.readline().rstrip("\n") if readable else ""

    def command(self, line, timeout=10.0):
        """Sends one command; returns the decoded value of a "text" answer, or
        the answer itself ("ok")."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self._read_line(timeout)
        if answer.startswith("text "):
            return json.loads(answer[5:])
        if answer != "ok":
            raise RuntimeError("window command %r failed: %r" % (line, answer))
        return answer

    def text(self):
        return self.command("text view")

    def wait_for_text(self, predicate, timeout=3.0):
        """Polls the view's text until `predicate` holds (an application pastes
        asynchronously, after it has fetched the clipboard)."""
        deadline = time.monotonic() + timeout
        text = self.text()
        while not predicate(text) and time.monotonic() < deadline:
            time.sleep(0.05)
            text = self.text()
        return text

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()  # the end of input ends the window
            except OSError:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.log.close()


def run_tool(argv, input_text=None, timeout=5.0):
    """Runs xclip or xdotool; returns (exit status, output text)."""
    try:
        done = subprocess.run(argv, input=input_text, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, ""
    return done.returncode, done.stdout


def clipboard_text():
    """The clipboard's text as `xclip -o` sees it, or None when it has none."""
    status, text = run_tool(["xclip", "-selection", "clipboard", "-o"])
    return text if status == 0 else None


def clipboard_targets():
    status, text = run_tool(["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"])
    return text.split() if status == 0 else []


def set_clipboard_text(text):
    """Puts text on the clipboard with xclip, which stays in the background
    serving it until someone else takes the clipboard."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode("utf-8"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)


def wait_for_clipboard(expected, timeout=3.0):
    """Polls the clipboard until it holds `expected`; returns (text, seconds)."""
    started = time.monotonic()
    text = clipboard_text()
    while text != expected and time.monotonic() - started < timeout:
        time.sleep(0.05)
        text = clipboard_text()
    return text, time.monotonic() - started
