#!/usr/bin/env python3
"""Drives build/TavuSystemHelper as a parent application would and prints the
conversation."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tavu_client import HelperClient  # noqa: E402

HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "TavuSystemHelper")


def show(label, response):
    print("%-22s %s" % (label, json.dumps(response, ensure_ascii=False)))


def main():
    with HelperClient(HELPER) as helper:
        show("hello", helper.hello)
        show("ping", helper.request("ping"))
        show("frontmost", helper.request("frontmost"))
        show("fn-status", helper.request("fn-status"))
        show("paste", helper.request("paste", text="Hyvää päivää — dictated text", restoreDelayMs=200))
        show("read-selected-text", helper.request("read-selected-text", allowCmdCFallback=True))
        show("read-cursor-context", helper.request("read-cursor-context"))
    print("helper exited with status", helper.proc.returncode)


if __name__ == "__main__":
    main()
