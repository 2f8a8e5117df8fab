#!/usr/bin/env bash
# How long the real game takes to end at its main menu, on a pseudo-terminal of 80x25
# that speaks the keyboard protocol: from q, and from SIGTERM, to the end of the
# process; on a terminal that reads, and on one that has stopped reading (its output
# filled by redraws of a resize storm, then nothing read). After each end the terminal
# reads again and the script checks that the hand-back came through (the protocol's
# flags popped, the cursor shown). Prints median, minimum and maximum over the runs.
#
# Run by hand, on a Release build:
#   bench/measure_stall.sh build-release/lockertrade [runs]
set -euo pipefail

binary=${1:?usage: $0 BINARY [RUNS]}
[[ -x $binary ]] || { echo "not an executable: $binary" >&2; exit 1; }

PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" exec python3 - "$binary" "${2:-5}" <<'PYTHON'
import fcntl, os, signal, statistics, struct, sys, termios, time

import game_pty

binary, runs = sys.argv[1], int(sys.argv[2])

QUERY = b"\x1b[?u"
ANSWER = b"\x1b[?0u\x1b[?62;22c"  # a protocol terminal: its flags, then the fence's answer
PUSH = b"\x1b[>25u"
POP = b"\x1b[<u"
SHOW_CURSOR = b"\x1b[?25h"
F12 = b"\x1b[24~"  # ends the introduction's wait
UPDATE_END = b"\x1b[?2026l"
HAND_BACK = b"\x1b[?2026l\x1b[0m\x1b[?25h"  # how every hand-back starts, after a CAN where one is needed
LAST_INTRODUCTION_LINE = b"is greater.  Take Caution, and Sell Well"
PATIENCE = 20.0


def fail(message):
    sys.exit("measure_stall: " + message)


def written(pid):
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    return -1


def resize(master, rows, columns):
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def main_menu(master):
    """Answers the query, ends the title, and returns what was read up to the main menu."""
    got, answered, ended = b"", False, False
    end = time.monotonic() + PATIENCE
    while b"8. Quit" not in got:
        if time.monotonic() > end:
            fail("no main menu; last bytes: %r" % got[-200:])
        got += game_pty.read_some(master, 0.01)
        if not answered and QUERY in got:
            os.write(master, ANSWER)
            answered = True
        last = got.rfind(LAST_INTRODUCTION_LINE)
        if not ended and last >= 0 and UPDATE_END in got[last:]:
            os.write(master, F12)
            ended = True
    while True:
        more = game_pty.read_some(master, 0.2)
        if not more:
            return got
        got += more


def stall(master, pid):
    """Redraws without reading until the program's output stands still for 300 ms."""
    last, since, n = -1, time.monotonic(), 0
    end = time.monotonic() + PATIENCE
    while time.monotonic() - since < 0.3:
        if time.monotonic() > end:
            fail("the output did not fill up")
        if n < 400:
            resize(master, 25 if n % 2 else 30, 80 if n % 2 else 100)
            n += 1
        time.sleep(0.002)
        now = written(pid)
        if now != last:
            last, since = now, time.monotonic()
    resize(master, 25, 80)


def one_end(how, stalled):
    master, pid, _ = game_pty.start(binary, game_pty.UTF8_COLOUR)
    os.set_blocking(master, False)
    try:
        shown = main_menu(master)
        if PUSH not in shown:
            fail("the program did not push the protocol's flags")
        if stalled:
            stall(master, pid)
        start = time.monotonic()
        if how == "q":
            os.write(master, b"q")
        else:
            os.kill(pid, signal.SIGTERM)
        _, status = os.waitpid(pid, 0)
        elapsed = (time.monotonic() - start) * 1000
        pid = None
        after = b""
        while True:  # the terminal reads again
            more = game_pty.read_some(master, 0.2)
            if not more:
                break
            after += more
        tail = after[max(after.rfind(b"\x18"), after.rfind(HAND_BACK), 0):]
        if POP not in tail or SHOW_CURSOR not in tail:
            fail("%s%s: the hand-back did not come through: %r" %
                 (how, " stalled" if stalled else "", after[-120:]))
        return elapsed
    finally:
        if pid is not None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)


print("program: %s, %d runs each, milliseconds from the key or signal to the end" %
      (binary, runs))
for stalled in (False, True):
    for how in ("q", "SIGTERM"):
        times = [one_end(how, stalled) for _ in range(runs)]
        print("%-8s %-28s median %7.1f ms  (%.1f-%.1f)" %
              (how, "terminal stopped reading" if stalled else "terminal reading",
               statistics.median(times), min(times), max(times)))
PYTHON
