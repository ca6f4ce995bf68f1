#!/usr/bin/env python3
"""Sends Audacity scripting commands through mod-script-pipe, one per
argument (or one per line on stdin), and prints each answer."""
import os
import sys
import time

uid = os.getuid()
TO = f"/tmp/audacity_script_pipe.to.{uid}"
FROM = f"/tmp/audacity_script_pipe.from.{uid}"


def connect(timeout=60.0):
    end = time.time() + timeout
    while not (os.path.exists(TO) and os.path.exists(FROM)):
        if time.time() > end:
            raise SystemExit("no scripting pipes: is mod-script-pipe enabled?")
        time.sleep(0.2)
    to = open(TO, "w")
    frm = open(FROM, "r")
    return to, frm


def send(to, frm, command):
    to.write(command + "\n")
    to.flush()
    lines = []
    while True:
        line = frm.readline()
        if line == "":
            raise SystemExit("Audacity closed the pipe")
        if line == "\n" and lines:
            break
        lines.append(line)
    return "".join(lines)


if __name__ == "__main__":
    commands = sys.argv[1:] or [l.rstrip("\n") for l in sys.stdin if l.strip()]
    to, frm = connect()
    for c in commands:
        print(send(to, frm, c), end="", flush=True)
