#!/usr/bin/python3
"""Drives build/TavuSystemHelper the way a dictation application does, against
a small GTK 3 text window, and prints the conversation.

Started by scripts/demo.sh, which provides the desktop: its own virtual display
and D-Bus session (the default), or the user's own session (--desktop). On the
user's desktop the demo never writes the clipboard itself and checks at the end
that the user's clipboard text is back.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_support as ds  # noqa: E402
from tavu_client import HelperClient, HelperError, HelperTimeout, KeyTapClient  # noqa: E402

HELPER = os.path.join(ds.ROOT, "build", "TavuSystemHelper")
APP_NAME = "Tavu Demo Notes"
START_TEXT = "Meeting notes: "
DICTATED = "Hyvää päivää — dictated ✓"
USERS_CLIPBOARD = "Copied earlier by the user: 42 €"
SELECTED_WORD = "päivää"
SHELL_COMMAND = 'echo "Dictated into the shell ✓"'


def helper_env():
    """The parent's environment without the helper's test switches."""
    return {k: v for k, v in os.environ.items() if not k.startswith("TAVU_TEST_") and k != "TAVU_PLATFORM"}


def say_hello(transcript):
    transcript.step("Start the helper (--stdio) with a fresh random secret in TAVU_HELPER_SECRET; say hello")
    helper = HelperClient(HELPER, env=helper_env(), trace=transcript.trace)
    if not helper.hello.get("axTrusted"):
        helper.close()
        raise SystemExit("The helper could not use the X display (axTrusted false): is DISPLAY=%s reachable?"
                         % os.environ.get("DISPLAY"))
    return helper


def wait_until_focused(window, desktop, transcript):
    """On the user's desktop the window manager decides about focus."""
    if not desktop or window.command("active"):
        return True
    transcript.note("(the demo window has no keyboard focus yet: click it to continue; waiting 15 s)")
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        if window.command("active"):
            return True
        time.sleep(0.2)
    transcript.note("The demo window never got the focus; the steps that type into it are skipped.")
    return False


def ask_frontmost(helper, window, transcript):
    transcript.step("Which application is in front? (the parent asks before it pastes)")
    front = helper.request("frontmost")
    if front["pid"] == window.pid:
        transcript.note("✓ the demo window \"%s\" (pid %d) is in front" % (front["name"], window.pid))
    else:
        transcript.note("✗ not the demo window (pid %d)" % window.pid)


def prepare_clipboard(desktop, transcript):
    """Returns the clipboard text that must be there again after the paste."""
    if desktop:
        transcript.step("Your clipboard (left as it is; the helper must give it back)")
        text = ds.clipboard_text()
        shown = '"%s"' % ds.shorten(text) if text is not None else \
            "no text; targets: " + ds.shorten(" ".join(ds.clipboard_targets()) or "none")
        transcript.command(["xclip", "-selection", "clipboard", "-o"], shown)
        return text
    transcript.step("The user has copied something earlier")
    ds.set_clipboard_text(USERS_CLIPBOARD)
    transcript.command(["printf", "'%s'" % USERS_CLIPBOARD, "|", "xclip", "-selection", "clipboard", "-i"])
    transcript.command(["xclip", "-selection", "clipboard", "-o"], '"%s"' % ds.clipboard_text())
    return USERS_CLIPBOARD


def paste_dictation(helper, window, original, transcript):
    transcript.step("Paste a dictated sentence: clipboard + synthetic Control-V, clipboard given back later")
    answer = helper.request("paste", text=DICTATED, targetPid=window.pid)
    if not answer["ok"]:
        transcript.note("✗ paste refused: %s" % answer.get("code"))
        return
    text = window.wait_for_text(lambda t: t.endswith(DICTATED))
    transcript.note('window text now (asked from the window itself): "%s"' % text)
    transcript.command(["xclip", "-selection", "clipboard", "-o"],
                       '"%s"   (right after the paste)' % ds.clipboard_text())
    back, seconds = ds.wait_for_clipboard(original)
    shown = '"%s"' % ds.shorten(back) if back is not None else "(no text)"
    verdict = "✓ given back %.2f s after the paste (restore delay 600 ms)" % seconds if back == original \
        else "✗ not given back"
    transcript.command(["xclip", "-selection", "clipboard", "-o"], "%s   %s" % (shown, verdict))


def read_text(helper, window, transcript):
    text = window.text()
    start = text.find(SELECTED_WORD)
    transcript.step('Read the selected text (the user selects "%s" in the window)' % SELECTED_WORD)
    window.command("select view %d %d" % (start, start + len(SELECTED_WORD)))
    transcript.note("(the window selects code points %d to %d of its text)" % (start, start + len(SELECTED_WORD)))
    helper.request("read-selected-text", allowCmdCFallback=True)
    transcript.step("Read the text around the caret (the caret is at the start of the selection)")
    helper.request("read-cursor-context")


def inject(tap, transcript, argv, expected):
    """Runs xdotool and shows the key-tap lines it causes."""
    transcript.command(argv)
    ds.run_tool(argv)
    for _ in range(expected):
        try:
            tap.next_event(timeout=3.0)
        except HelperTimeout:
            transcript.note("(no further line within 3 s)")
            return
    for _ in tap.events(idle_timeout=0.2):  # anything unexpected is shown too
        pass


def key_tap_session(window, typing_allowed, transcript):
    transcript.step("Key-tap mode (--keytap), a second helper process: every key, modifier and mouse press")
    with KeyTapClient(HELPER, env=helper_env(), trace=transcript.trace) as tap:
        if not typing_allowed or not window.command("active"):
            transcript.note("(press a few keys yourself; the session ends after 5 s of quiet)")
            list(tap.events(idle_timeout=5.0))
        else:
            xid = str(window.command("xid"))
            inject(tap, transcript, ["xdotool", "key", "h", "i"], 4)
            inject(tap, transcript, ["xdotool", "keydown", "shift", "keyup", "shift"], 2)
            inject(tap, transcript, ["xdotool", "mousemove", "--window", xid, "200", "60", "click", "1",
                                     "mousemove", "restore"], 1)
        status = tap.close()
    transcript.note("key-tap helper exited with status %d" % status)


def terminal_dictation(helper, logdir, transcript):
    """Dictation into a shell prompt: the helper sees a terminal and pastes
    with Control+Shift+V, since Control-V there would reach the shell."""
    if not shutil.which("xfce4-terminal"):
        transcript.note("(xfce4-terminal is not installed: the terminal step is skipped)")
        return
    transcript.step("Dictate a command into a shell prompt in xfce4-terminal")
    history = os.path.join(logdir or "/tmp", "shell-history")
    env = dict(os.environ, HISTFILE=history, PROMPT_COMMAND="history -a", PS1="demo$ ")
    terminal = subprocess.Popen(["xfce4-terminal", "--disable-server", "-x", "bash", "--norc", "--noprofile", "-i"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    try:
        window = ""
        deadline = time.monotonic() + 15
        while not window and time.monotonic() < deadline:
            time.sleep(0.2)
            window = ds.run_tool(["xdotool", "search", "--onlyvisible", "--pid", str(terminal.pid)])[1].split()
        if not window:
            transcript.note("✗ the terminal did not come up")
            return
        # The user is at the prompt: the terminal has focus.
        ds.run_tool(["xdotool", "windowfocus", "--sync", window[0]])
        time.sleep(0.5)
        answer = helper.request("paste", text=SHELL_COMMAND, targetPid=terminal.pid)
        if not answer["ok"]:
            transcript.note("✗ paste refused: %s" % answer.get("code"))
            return
        time.sleep(1.0)  # the terminal fetches the clipboard after the key press
        transcript.command(["xdotool", "key", "Return"], "(the user presses Return)")
        ds.run_tool(["xdotool", "key", "--clearmodifiers", "Return"])
        received = ""
        deadline = time.monotonic() + 5
        while SHELL_COMMAND not in received and time.monotonic() < deadline:
            time.sleep(0.1)
            received = open(history, encoding="utf-8").read() if os.path.exists(history) else ""
        verdict = "✓" if SHELL_COMMAND in received.splitlines() else "✗"
        transcript.note('%s the shell ran: %s   (from its history file)'
                        % (verdict, received.strip().splitlines()[-1] if received.strip() else "(nothing)"))
    finally:
        terminal.terminate()
        try:
            terminal.wait(timeout=5)
        except subprocess.TimeoutExpired:
            terminal.kill()
            terminal.wait()


def check_users_clipboard(desktop, original, transcript):
    """The last word on the user's own desktop: their clipboard text is back."""
    if not desktop or original is None or ds.clipboard_text() == original:
        return
    # Without a clipboard manager the clipboard empties when its owner (the
    # helper, since it gave the clipboard back) exits.
    ds.set_clipboard_text(original)
    transcript.note("(no clipboard manager kept your clipboard when the helper exited: the demo put its text back)")


def run(desktop, logdir):
    transcript = ds.Transcript()
    where = "your desktop %s" % os.environ.get("DISPLAY") if desktop else \
        "a private virtual display %s with its own D-Bus session and AT-SPI buses" % os.environ.get("DISPLAY")
    print("TavuSystemHelper demo on %s.\nA parent application talks to the helper over its stdin/stdout, "
          "one JSON object per line\n(→ to the helper, ← from it)." % where)
    log = os.path.join(logdir, "window.log") if logdir else os.devnull
    window = ds.DemoWindow("Tavu demo: meeting notes", APP_NAME, log)
    original = None
    try:
        window.command("settext view %s" % ds.compact(START_TEXT))
        window.command("caret view %d" % len(START_TEXT))
        print()
        transcript.note('▸ A GTK 3 window "%s" (pid %d) shows "%s", caret at the end'
                        % (APP_NAME, window.pid, START_TEXT))
        focused = wait_until_focused(window, desktop, transcript)
        helper = say_hello(transcript)
        with helper:
            ask_frontmost(helper, window, transcript)
            if focused:
                original = prepare_clipboard(desktop, transcript)
                paste_dictation(helper, window, original, transcript)
                read_text(helper, window, transcript)
            key_tap_session(window, focused, transcript)
            if focused:
                # Last: the terminal takes the focus from the demo window.
                terminal_dictation(helper, logdir, transcript)
            transcript.step("Stop the helper")
        transcript.note("helper exited with status %d" % helper.proc.returncode)
    finally:
        window.close()
        check_users_clipboard(desktop, original, transcript)
    print("\nDone in %.1f s." % transcript.elapsed())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--desktop", action="store_true", help="use the desktop in $DISPLAY")
    parser.add_argument("--logdir", help="where the window's messages go (default: discarded)")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("DISPLAY is not set")
    try:
        run(args.desktop, args.logdir)
    except (HelperError, RuntimeError, OSError) as error:
        raise SystemExit("demo failed: %s" % error)
    except KeyboardInterrupt:
        raise SystemExit(130)


if __name__ == "__main__":
    main()
