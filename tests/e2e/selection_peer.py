#!/usr/bin/python3
"""Clipboard owners and a reader for the end-to-end tests, some of them hostile.

    selection_peer.py own FILE      own CLIPBOARD and serve what FILE describes until it is lost
    selection_peer.py read          print every target of CLIPBOARD, one JSON line each

FILE holds a JSON object:
    targets: [{"target", "type", "format", "hex"}]  what is served, as given
    delay: seconds to wait before each answer but TARGETS (a slow owner)
    endless: a target answered with INCR chunks that never end
    multiple: whether MULTIPLE is listed and served (default true)
    after: take CLIPBOARD only once other clients have taken it this many
           times (a user who copies the moment someone else does)

`own` prints "watching" once it watches (with "after"), "owning" once it
owns CLIPBOARD, and exits when it loses it.
"""
import binascii
import json
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

CHUNK = 65536


def atom(d, name):
    return d.intern_atom(name)


def own(spec):
    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    clipboard = atom(d, "CLIPBOARD")
    targets_atom = atom(d, "TARGETS")
    multiple_atom = atom(d, "MULTIPLE")
    incr = atom(d, "INCR")
    served = {}
    for t in spec.get("targets", []):
        served[atom(d, t["target"])] = (atom(d, t["type"]), t["format"], binascii.unhexlify(t["hex"]))
    endless = atom(d, spec["endless"]) if "endless" in spec else None
    with_multiple = spec.get("multiple", True)
    delay = spec.get("delay", 0)
    streams = {}  # (requestor, property) of endless INCR transfers

    if spec.get("after"):
        d.xfixes_query_version()
        d.xfixes_select_selection_input(window, clipboard, 1)  # SetSelectionOwner
        d.sync()
        print("watching", flush=True)
        seen = 0
        while seen < spec["after"]:
            e = d.next_event()
            if type(e).__name__ == "SetSelectionOwnerNotify" and getattr(e.owner, "id", e.owner) != window.id:
                seen += 1

    window.set_selection_owner(clipboard, X.CurrentTime)
    d.sync()
    if d.get_selection_owner(clipboard) != window:
        sys.exit(1)
    print("owning", flush=True)

    def put(requestor, prop, target):
        if target == targets_atom:
            listed = [targets_atom] + list(served) + ([endless] if endless else [])
            if with_multiple:
                listed.append(multiple_atom)
            requestor.change_property(prop, Xatom.ATOM, 32, listed)
            return True
        if target == endless:
            requestor.change_attributes(event_mask=X.PropertyChangeMask)
            requestor.change_property(prop, incr, 32, [CHUNK])
            streams[(requestor.id, prop)] = requestor
            return True
        if target in served:
            type_, format_, data = served[target]
            if format_ == 8:
                requestor.change_property(prop, type_, 8, data)
            else:
                size = format_ // 8
                items = [int.from_bytes(data[i:i + size], sys.byteorder) for i in range(0, len(data), size)]
                requestor.change_property(prop, type_, format_, items)
            return True
        return False

    while True:
        e = d.next_event()
        if e.type == X.SelectionClear:
            return
        if e.type == X.PropertyNotify and e.state == X.PropertyDelete and (e.window.id, e.atom) in streams:
            e.window.change_property(e.atom, atom(d, "image/png"), 8, b"\0" * CHUNK)
            d.flush()
            continue
        if e.type != X.SelectionRequest:
            continue
        if delay and e.target != targets_atom:
            time.sleep(delay)
        prop = e.property or e.target
        ok = False
        if e.target == multiple_atom and with_multiple and e.property:
            pairs = e.requestor.get_full_property(e.property, X.AnyPropertyType).value
            pairs = list(pairs)
            for i in range(0, len(pairs) - 1, 2):
                if not put(e.requestor, pairs[i + 1], pairs[i]):
                    pairs[i + 1] = 0
            e.requestor.change_property(e.property, atom(d, "ATOM_PAIR"), 32, pairs)
            ok = True
        elif e.target != multiple_atom:
            ok = put(e.requestor, prop, e.target)
        notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                       target=e.target, property=prop if ok else X.NONE)
        e.requestor.send_event(notify)
        d.flush()


def convert(d, window, target, prop):
    window.convert_selection(atom(d, "CLIPBOARD"), target, prop, X.CurrentTime)
    d.flush()
    deadline = time.time() + 5
    while time.time() < deadline:
        if d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionNotify and e.target == target:
                return e.property != X.NONE
        else:
            time.sleep(0.005)
    return False


def read():
    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    prop = atom(d, "PEER_READ")
    if not convert(d, window, atom(d, "TARGETS"), prop):
        return
    listed = window.get_full_property(prop, X.AnyPropertyType).value
    for target in listed:
        name = d.get_atom_name(target)
        if name in ("TARGETS", "TIMESTAMP", "MULTIPLE", "x-kde-passwordManagerHint",
                    "application/x-copyq-hidden") or name.startswith("org.nspasteboard."):
            continue
        if not convert(d, window, target, prop):
            continue
        value = window.get_full_property(prop, X.AnyPropertyType)
        if value.format == 8:
            data = bytes(value.value) if not isinstance(value.value, str) else value.value.encode("latin-1")
        else:
            size = value.format // 8
            data = b"".join(int(v).to_bytes(size, sys.byteorder) for v in value.value)
        print(json.dumps({"target": name, "type": d.get_atom_name(value.property_type),
                          "format": value.format, "hex": binascii.hexlify(data).decode()}), flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "own":
        with open(sys.argv[2]) as spec:
            own(json.load(spec))
    else:
        read()
