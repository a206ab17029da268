#!/usr/bin/env python3
"""A reference client for TavuSystemHelper, written the way a parent application
would drive it: start the helper with a fresh random secret, say hello,
correlate responses by "id", time requests out, read key-tap lines as a stream
and stop cleanly.

    with HelperClient("build/TavuSystemHelper") as helper:
        print(helper.request("ping"))
"""
import itertools
import json
import os
import queue
import secrets
import subprocess
import threading


class HelperError(Exception):
    """The helper did not answer in time, or went away."""


class HelperClient:
    """The request server (--stdio): one JSON object per line each way."""

    def __init__(self, executable, env=None, timeout=5.0):
        self.secret = secrets.token_hex(32)  # 64 bytes of text, above the 32-byte minimum
        child_env = dict(os.environ if env is None else env)
        child_env["TAVU_HELPER_SECRET"] = self.secret
        self.timeout = timeout
        self.proc = subprocess.Popen([executable, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=child_env)
        self._ids = itertools.count(1)
        self._waiting = {}
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.hello = self.request("hello", secret=self.secret)
        if not self.hello.get("ok"):
            raise HelperError("hello refused: %r" % self.hello)

    def _read(self):
        for raw in self.proc.stdout:
            response = json.loads(raw)
            with self._lock:
                box = self._waiting.pop(response.get("id"), None)
            if box is not None:
                box.put(response)
        with self._lock:  # the helper ended: wake everyone still waiting
            for box in self._waiting.values():
                box.put(None)
            self._waiting.clear()

    def request(self, op, timeout=None, **fields):
        """Sends one request and waits for the response with the same id."""
        request_id = "r%d" % next(self._ids)
        box = queue.Queue(maxsize=1)
        with self._lock:
            self._waiting[request_id] = box
        line = json.dumps(dict({"v": 1, "id": request_id, "op": op}, **fields), ensure_ascii=False)
        try:
            self.proc.stdin.write(line.encode("utf-8") + b"\n")
            self.proc.stdin.flush()
            response = box.get(timeout=timeout or self.timeout)
        except (BrokenPipeError, queue.Empty):
            response = None
        finally:
            with self._lock:
                self._waiting.pop(request_id, None)
        if response is None:
            raise HelperError("no answer to %s" % op)
        return response

    def close(self):
        """Asks the helper to stop and waits for it (pending clipboard restores
        finish first)."""
        if self.proc.poll() is None:
            try:
                self.request("shutdown")
            except HelperError:
                pass
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
        return self.proc.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class KeyTapClient:
    """The key-tap stream (--keytap): a handshake line, then event lines."""

    def __init__(self, executable, env=None):
        self.secret = secrets.token_hex(32)
        child_env = dict(os.environ if env is None else env)
        child_env["TAVU_HELPER_SECRET"] = self.secret
        self.proc = subprocess.Popen([executable, "--keytap"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=child_env)
        self.proc.stdin.write((json.dumps({"secret": self.secret}) + "\n").encode())
        self.proc.stdin.flush()
        self.first = self.next_event()

    def next_event(self):
        """The next line as a dict, or None when the stream ended."""
        raw = self.proc.stdout.readline()
        return json.loads(raw) if raw else None

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b'{"op":"shutdown"}\n')
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
        return self.proc.wait(timeout=10)
