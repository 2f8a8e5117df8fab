#!/usr/bin/env bash
# Time from exec to the first frames of the real game on a pseudo-terminal of 80x25 (the
# keyboard query, the first frame, the first banner frame and the protocol's push), for
# three kinds of terminal: one that answers the keyboard protocol's query at once (then
# its device attributes), a legacy one that answers the device attributes only, and a
# silent one. Prints median, minimum and maximum over the runs.
#
# Run by hand, on a Release build:
#   bench/measure_start.sh build-release/lockertrade [runs]
set -euo pipefail

binary=${1:?usage: $0 BINARY [RUNS]}
[[ -x $binary ]] || { echo "not an executable: $binary" >&2; exit 1; }

PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" exec python3 - "$binary" "${2:-30}" <<'PYTHON'
import os, select, signal, statistics, sys, time

import game_pty

binary, runs = sys.argv[1], int(sys.argv[2])

QUERY = b"\x1b[?u"
PUSH = b"\x1b[>25u"
CLEAR = b"\x1b[2J"
BLOCK = "█".encode()
PATIENCE = 10.0
ANSWERS = {
    "protocol terminal (flags, then device attributes)": b"\x1b[?0u\x1b[?62;22c",
    "legacy terminal (device attributes only)": b"\x1b[?62;22c",
    "silent terminal (no answer)": b"",
}


def fail(message):
    sys.exit("measure_start: " + message)


def run_once(answer):
    """Starts the game; returns ms from exec to the query, the first frame, the first
    banner frame and the push (None when none came)."""
    master, pid, exec_ns = game_pty.start(binary, game_pty.UTF8_COLOUR)
    seen = {}
    got = b""
    answered = False
    end = time.monotonic() + PATIENCE
    try:
        want_push = answer.startswith(b"\x1b[?0u")
        while "banner" not in seen or (want_push and "push" not in seen):
            left = end - time.monotonic()
            if left <= 0:
                fail("no banner frame; last bytes: %r" % got[-200:])
            if not select.select([master], [], [], left)[0]:
                continue
            data = os.read(master, 65536)
            now = time.monotonic_ns()
            got += data
            for name, mark in (("query", QUERY), ("frame", CLEAR), ("banner", BLOCK), ("push", PUSH)):
                if name not in seen and mark in got:
                    seen[name] = (now - exec_ns) / 1e6
            if "query" in seen and not answered:
                answered = True
                if answer:
                    os.write(master, answer)
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(master)
    return seen


def summary(values):
    return "median %6.2f ms   min %6.2f   max %6.2f" % (
        statistics.median(values), min(values), max(values))


print("program: %s, %d runs per terminal" % (binary, runs))
for label, answer in ANSWERS.items():
    results = [run_once(answer) for _ in range(runs)]
    print(label + ":")
    for name, what in (("query", "exec to the query"), ("frame", "exec to the first frame"),
                       ("banner", "exec to the first banner frame"), ("push", "exec to the push")):
        values = [r[name] for r in results if name in r]
        if len(values) == runs:
            print("  %-34s %s" % (what + ":", summary(values)))
        elif values:
            print("  %-34s %s (%d of %d runs)" % (what + ":", summary(values), len(values), runs))
        else:
            print("  %-34s none" % (what + ":"))
    banners = [r["banner"] for r in results]
    print("  %-34s %s" % ("target < 10 ms to the banner:",
                          "meets the target" if max(banners) < 10 else "MISSES the target"))
PYTHON
