#!/usr/bin/python3
"""A reference client for TavuSystemHelper, written the way a parent application
drives it, small enough to copy.

The helper speaks one JSON object per line on its standard input and output.
`HelperClient` runs the request server (``--stdio``): it starts the helper with a
fresh random secret, says ``hello``, matches every response to its request by
"id", gives up on a request after a timeout (the late answer is dropped when it
comes) and stops the helper cleanly. `KeyTapClient` runs the key-tap stream
(``--keytap``): it does the handshake and hands out event lines as they come.

Usage::

    from tavu_client import HelperClient, HelperError, KeyTapClient

    with HelperClient("build/TavuSystemHelper") as helper:
        print(helper.hello["version"])                 # "2.0.0"
        front = helper.request("frontmost")             # {"name": ..., "pid": ...}
        answer = helper.request("paste", text="Hei!", targetPid=front["pid"])
        if not answer["ok"]:
            print(answer["code"], answer.get("error"))
    # leaving the block sends "shutdown" and waits for the helper to exit

    with KeyTapClient("build/TavuSystemHelper") as tap:
        for event in tap.events(idle_timeout=5.0):      # stops after 5 s of quiet
            print(event)                                # {"ev": "keydown", "vk": 0, ...}

Both raise `HelperError` when the helper refuses to start or goes away, and
`HelperTimeout` (a `HelperError`) when a request is not answered in time.
"""
import itertools
import json
import os
import queue
import secrets
import subprocess
import threading


class HelperError(Exception):
    """The helper refused to start, went away, or did not answer."""


class HelperTimeout(HelperError):
    """A request was not answered within its timeout."""


def _start(executable, mode, env, stderr):
    """Starts the helper in `mode` with a fresh secret; returns (process, secret).

    `executable` is a path or a command list (a script run by an interpreter).
    """
    # 32 random bytes as 64 hex characters: well above the 32-byte minimum and
    # plain ASCII, so it survives any environment handling.
    secret = secrets.token_hex(32)
    child_env = dict(os.environ if env is None else env)
    child_env["TAVU_HELPER_SECRET"] = secret
    command = [executable] if isinstance(executable, (str, os.PathLike)) else list(executable)
    # A session of its own: a Ctrl-C in the parent's terminal must not kill the
    # helper before it has given the clipboard back. It still ends with the
    # parent, because its input closes then.
    proc = subprocess.Popen(command + [mode], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=stderr, env=child_env, start_new_session=True)
    return proc, secret


def _stop(proc, reader, timeout):
    """Closes the helper's input, waits up to `timeout` s, kills it if it is still
    there; returns its exit status."""
    try:
        proc.stdin.close()
    except (BrokenPipeError, OSError):
        pass
    try:
        status = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        status = proc.wait()
    # The reader sees the end of the output once the helper has gone; closing
    # the pipe under it would race with its last read.
    reader.join(timeout=1.0)
    if not reader.is_alive():
        proc.stdout.close()
    return status


def _read_lines(stream, deliver):
    """Calls `deliver` with every JSON object read from `stream`, then with None
    at the end. A line that is not a JSON object is skipped."""
    for raw in stream:
        try:
            message = json.loads(raw)
        except ValueError:
            continue
        if isinstance(message, dict):
            deliver(message)
    deliver(None)


class HelperClient:
    """The request server (``--stdio``), shared safely between threads.

    `trace`, if given, is called with ("request", dict) before each request is
    sent, ("response", dict) when its answer arrives and ("dropped", dict) for
    an answer nobody waits for any more: handy for logging.
    """

    def __init__(self, executable, env=None, timeout=5.0, stderr=None, trace=None):
        self.timeout = timeout
        self.dropped = 0  # answers that came after their request had timed out
        self._trace = trace or (lambda kind, message: None)
        self._ids = itertools.count(1)
        self._waiting = {}  # id -> one-slot queue of the caller waiting for it
        self._lock = threading.Lock()
        self._write_lock = threading.Lock()
        self._ended = False
        self.proc, self.secret = _start(executable, "--stdio", env, stderr)
        self._reader = threading.Thread(target=_read_lines, args=(self.proc.stdout, self._deliver),
                                        daemon=True)
        self._reader.start()
        try:
            self.hello = self.request("hello", secret=self.secret)
        except HelperError:
            _stop(self.proc, self._reader, 1.0)
            raise
        if not self.hello.get("ok"):
            _stop(self.proc, self._reader, 1.0)
            raise HelperError("hello refused: %r" % (self.hello,))

    def _deliver(self, response):
        with self._lock:
            if response is None:  # the helper ended: wake everyone still waiting
                self._ended = True
                for box in self._waiting.values():
                    box.put(None)
                self._waiting.clear()
                return
            box = self._waiting.pop(response.get("id"), None)
            if box is None:
                self.dropped += 1
        if box is None:
            self._trace("dropped", response)
        else:
            box.put(response)

    def request(self, op, timeout=None, **fields):
        """Sends one request and returns the response with the same "id".

        Raises `HelperTimeout` after `timeout` seconds (default: the client's);
        the helper still works on the request and its answer, when it comes, is
        dropped. The helper answers in order, so later requests wait behind it.
        Raises `HelperError` when the helper has gone away.
        """
        request = dict({"v": 1, "id": "r%d" % next(self._ids), "op": op}, **fields)
        timeout = self.timeout if timeout is None else timeout
        box = queue.Queue(maxsize=1)
        with self._lock:
            if self._ended:
                raise HelperError("the helper has exited (%s)" % op)
            self._waiting[request["id"]] = box
        self._trace("request", request)
        try:
            with self._write_lock:
                self.proc.stdin.write(json.dumps(request, ensure_ascii=False).encode("utf-8") + b"\n")
                self.proc.stdin.flush()
            response = box.get(timeout=timeout)
        except (BrokenPipeError, OSError, ValueError):
            response = None
        except queue.Empty:
            raise HelperTimeout("no answer to %s within %s s" % (op, timeout)) from None
        finally:
            with self._lock:
                self._waiting.pop(request["id"], None)
        if response is None:
            raise HelperError("the helper has exited (%s)" % op)
        self._trace("response", response)
        return response

    def close(self, timeout=5.0):
        """Sends "shutdown", waits up to `timeout` s for the helper to exit and
        kills it after that; returns its exit status."""
        if self.proc.poll() is None:
            try:
                self.request("shutdown", timeout=timeout)
            except HelperError:
                pass
        return _stop(self.proc, self._reader, timeout)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class KeyTapClient:
    """The key-tap stream (``--keytap``): a handshake line, a "ready" line, then
    one line per key, modifier or mouse-button press.

    The constructor returns once the helper is ready (`self.ready` holds that
    line) and raises `HelperError` with the helper's error code ("unauthorized",
    "accessibility_denied", "tap_create_failed") when it refuses.
    """

    def __init__(self, executable, env=None, timeout=5.0, stderr=None, trace=None):
        self._trace = trace or (lambda kind, message: None)
        self._lines = queue.Queue()  # parsed lines, then None at the end of the stream
        self._ended = False
        self.proc, self.secret = _start(executable, "--keytap", env, stderr)
        self._reader = threading.Thread(target=_read_lines, args=(self.proc.stdout, self._lines.put),
                                        daemon=True)
        self._reader.start()
        handshake = {"secret": self.secret}
        self._trace("request", handshake)
        try:
            self.proc.stdin.write((json.dumps(handshake) + "\n").encode("utf-8"))
            self.proc.stdin.flush()
            first = self.next_event(timeout)
        except (BrokenPipeError, OSError, HelperTimeout) as error:
            _stop(self.proc, self._reader, 1.0)
            raise HelperError("key tap did not start: %s" % error) from None
        if first is None or first.get("ev") != "ready":
            status = _stop(self.proc, self._reader, 1.0)
            code = first.get("error") if first else "no output"
            raise HelperError("key tap refused: %s (exit status %s)" % (code, status))
        self.ready = first

    def next_event(self, timeout=None):
        """The next line as a dict; None once the stream has ended. Raises
        `HelperTimeout` when nothing comes within `timeout` seconds."""
        if self._ended:
            return None
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise HelperTimeout("no key-tap line within %s s" % timeout) from None
        if line is None:
            self._ended = True
        else:
            self._trace("event", line)
        return line

    def events(self, idle_timeout=1.0):
        """Yields lines as they arrive; stops when the stream ends or when none
        has arrived for `idle_timeout` seconds."""
        while True:
            try:
                line = self.next_event(idle_timeout)
            except HelperTimeout:
                return
            if line is None:
                return
            yield line

    def close(self, timeout=5.0):
        """Asks the helper to stop, waits up to `timeout` s and kills it after
        that; returns its exit status."""
        if self.proc.poll() is None:
            try:
                # Any line holding "shutdown" in quotes ends the stream.
                self._trace("request", {"op": "shutdown"})
                self.proc.stdin.write(b'{"op":"shutdown"}\n')
                self.proc.stdin.flush()
            except (BrokenPipeError, OSError):
                pass
        return _stop(self.proc, self._reader, timeout)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
