#!/usr/bin/python3
"""The helper on a Wayland session, driven as a parent application drives it.

Started by `scripts/demo.sh --wayland` inside a private headless sway
(tests/wayland/run-under-sway.sh): a GTK 3 window to paste into, wl-copy and
wl-paste as the user's clipboard tools. Prints every line exchanged.
"""
import json
import os
import secrets
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELPER = os.path.join(ROOT, "build", "TavuSystemHelper")
WINDOW = os.path.join(ROOT, "tests", "wayland", "wayland_text_window.py")
USERS_CLIPBOARD = "what the user had copied"


def show(kind, text):
    print("  %-6s %s" % (kind, text), flush=True)


def step(title):
    print("\n== " + title, flush=True)


def wl_paste(*args):
    done = subprocess.run(["wl-paste", "--no-newline", *args], capture_output=True, timeout=5)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


class Helper:
    def __init__(self, secret):
        env = dict(os.environ, TAVU_HELPER_SECRET=secret, TAVU_PLATFORM="wayland")
        self.process = subprocess.Popen([HELPER, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, text=True)

    def ask(self, request):
        line = json.dumps(request, ensure_ascii=False)
        show("->", line)
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        show("<-", answer)
        return json.loads(answer)

    def close(self):
        self.process.stdin.close()
        return self.process.wait(timeout=10)


class Window:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", WINDOW, "3", "tavu.demo"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.ready = self.process.stdout.readline().startswith("ready")

    def text(self):
        self.process.stdin.write("text\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline()[len("text "):])

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def main():
    secret = secrets.token_hex(24)
    print("TavuSystemHelper on Wayland: %s, compositor socket %s" % (HELPER, os.environ.get("WAYLAND_DISPLAY")))
    step("hello (makes the helper's virtual keyboard)")
    helper = Helper(secret)
    helper.ask({"v": 1, "id": "1", "op": "hello", "secret": secret})
    window = Window()
    if not window.ready:
        raise SystemExit("the GTK window did not get keyboard focus")
    step("the user copies something (wl-copy)")
    subprocess.run(["wl-copy", USERS_CLIPBOARD], check=True)
    show("$", "wl-paste  ->  %r" % wl_paste())
    step("frontmost application (from sway's tree)")
    helper.ask({"v": 1, "id": "2", "op": "frontmost"})
    step("paste dictated text, then the clipboard comes back")
    text = "Gr\u00fc\u00dfe \U0001F44B\U0001F3FD \u2014 dictated on Wayland"
    helper.ask({"v": 1, "id": "3", "op": "paste", "text": text, "restoreDelayMs": 400})
    time.sleep(0.2)
    show("window", repr(window.text()))
    time.sleep(0.6)
    show("$", "wl-paste  ->  %r" % wl_paste())
    step("read the text around the caret and the selection (AT-SPI)")
    helper.ask({"v": 1, "id": "4", "op": "read-cursor-context"})
    helper.ask({"v": 1, "id": "5", "op": "read-selected-text"})
    status = helper.close()
    window.close()
    step("--self-test")
    done = subprocess.run([HELPER, "--self-test"], capture_output=True, text=True,
                          env=dict(os.environ, TAVU_PLATFORM="wayland"))
    show("<-", (done.stdout + done.stderr).strip() + "  (status %d)" % done.returncode)
    step("--keytap: no Wayland protocol listens to global keys")
    tap = subprocess.run([HELPER, "--keytap"], input=json.dumps({"secret": secret}) + "\n", capture_output=True,
                         text=True, env=dict(os.environ, TAVU_PLATFORM="wayland", TAVU_HELPER_SECRET=secret))
    show("<-", tap.stdout.strip() + "  (status %d)" % tap.returncode)
    print("\nThe helper ended with status %d." % status)
    return 0 if window.ready and status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
