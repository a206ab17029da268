#!/usr/bin/python3
"""The program the real-application tests run inside a terminal.

Appends to the log file given as its argument: "ready" once it reads, then
every line it reads from the terminal as "line <json>", and "SIGINT" for every
interrupt it receives, so a test sees exactly what the terminal delivered.
"""
import json
import signal
import sys


def main():
    log = open(sys.argv[1], "a", buffering=1, encoding="utf-8")

    def interrupted(_signum, _frame):
        log.write("SIGINT\n")

    signal.signal(signal.SIGINT, interrupted)
    log.write("ready\n")
    while True:
        try:
            line = sys.stdin.readline()
        except InterruptedError:
            continue
        if not line:
            break
        log.write("line " + json.dumps(line.rstrip("\n")) + "\n")


if __name__ == "__main__":
    main()
