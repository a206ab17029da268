"""A stand-in for TavuSystemHelper whose misbehaviour the client tests choose
through FAKE_HELPER_BEHAVIOUR.

--stdio: answers "hello" (checking the secret) and echoes every other op with
its "id", except: "hold" is not answered until a "release" comes, and then
answered late, before the "release" itself; "exit" ends the process without an
answer; "shutdown" is answered and ends the process, unless the behaviour is
"stubborn" (then shutdown and the end of input are ignored). Behaviour
"refuse-hello" answers hello with "unauthorized".

--keytap: checks the handshake; behaviours "denied" and "no-tap" refuse with
the real error lines and statuses; "short" writes ready, one key line and
exits; otherwise it writes ready and KEYTAP_EVENTS (one of them split over two
writes) and waits for a shutdown line.
"""
import json
import os
import sys
import time

BEHAVIOUR = os.environ.get("FAKE_HELPER_BEHAVIOUR", "")
SECRET = os.environ.get("TAVU_HELPER_SECRET", "")
KEYTAP_EVENTS = [
    {"ev": "keydown", "vk": 0, "ctrl": False, "shift": False, "alt": False, "meta": False},
    {"ev": "keyup", "vk": 0, "ctrl": False, "shift": False, "alt": False, "meta": False},
    {"ev": "keydown", "vk": 56, "ctrl": False, "shift": True, "alt": False, "meta": False},
    {"ev": "keyup", "vk": 56, "ctrl": False, "shift": False, "alt": False, "meta": False},
    {"ev": "mousedown"},
]


def write(text):
    sys.stdout.write(text)
    sys.stdout.flush()


def send(message):
    write(json.dumps(message, ensure_ascii=False) + "\n")


def serve_requests():
    held = []
    for line in sys.stdin:
        request = json.loads(line)
        answer = {"v": 1, "id": request["id"], "ok": True, "op": request["op"]}
        op = request["op"]
        if op == "hello":
            ok = request.get("secret") == SECRET and BEHAVIOUR != "refuse-hello"
            answer = {"v": 1, "id": request["id"], "ok": ok} if ok else \
                {"v": 1, "id": request["id"], "ok": False, "error": "unauthorized"}
        elif op == "hold":
            held.append(answer)
            continue
        elif op == "release":
            for late in held:
                send(late)
            held.clear()
        elif op == "exit":
            sys.exit(3)
        elif op == "shutdown" and BEHAVIOUR == "stubborn":
            continue
        send(answer)
        if op == "shutdown":
            sys.exit(0)
    if BEHAVIOUR == "stubborn":
        time.sleep(60)


def serve_key_tap():
    handshake = sys.stdin.readline()
    try:
        presented = json.loads(handshake).get("secret")
    except ValueError:
        presented = None
    if presented != SECRET:
        send({"ev": "error", "error": "unauthorized"})
        sys.exit(1)
    refusals = {"denied": "accessibility_denied", "no-tap": "tap_create_failed"}
    if BEHAVIOUR in refusals:
        send({"ev": "error", "error": refusals[BEHAVIOUR]})
        sys.exit(2)
    send({"ev": "ready", "pid": os.getpid()})
    if BEHAVIOUR == "short":
        send(KEYTAP_EVENTS[0])
        sys.exit(0)
    first = json.dumps(KEYTAP_EVENTS[0]) + "\n"
    write(first[:10])  # a line that reaches the reader in two pieces
    time.sleep(0.05)
    write(first[10:])
    for event in KEYTAP_EVENTS[1:]:
        send(event)
    for line in sys.stdin:
        if '"shutdown"' in line:
            sys.exit(0)


if __name__ == "__main__":
    serve_key_tap() if "--keytap" in sys.argv else serve_requests()
