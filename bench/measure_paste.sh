#!/usr/bin/env bash
# What a large paste at the main menu costs the real game on a pseudo-terminal of 80x25:
# the CPU time from the first pasted byte until the program has read them all and sleeps
# again, the wall time, the bells it sent, and the peak memory. The paste is one letter
# repeated, which fills the type-ahead; every key after that is refused.
#
# Run by hand, on a Release build:
#   bench/measure_paste.sh build-release/lockertrade [megabytes]
set -euo pipefail

binary=${1:?usage: $0 BINARY [MEGABYTES]}
[[ -x $binary ]] || { echo "not an executable: $binary" >&2; exit 1; }

PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" exec python3 - "$binary" "${2:-1}" <<'PYTHON'
import os, select, signal, sys, time

import game_pty

binary, megabytes = sys.argv[1], float(sys.argv[2])
F12 = b"\x1b[24~"  # ends the introduction's wait
UPDATE_END = b"\x1b[?2026l"
LAST_INTRODUCTION_LINE = b"is greater.  Take Caution, and Sell Well"
PATIENCE = 60.0


def fail(message):
    sys.exit("measure_paste: " + message)


master, pid, _ = game_pty.start(binary)
os.set_blocking(master, False)


def proc(name):
    with open("/proc/%d/%s" % (pid, name)) as f:
        return f.read()


def field(name, key):
    for line in proc(name).splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    fail("no %s in /proc/PID/%s" % (key, name))


def state():
    return proc("stat").rpartition(")")[2].split()[0]


def cpu_ticks():
    fields = proc("stat").rpartition(")")[2].split()
    return int(fields[11]) + int(fields[12])


def cpu_ns():
    return int(proc("schedstat").split()[0])


def read_until(test):
    got = b""
    end = time.monotonic() + PATIENCE
    while not test(got):
        if time.monotonic() > end:
            fail("the screen did not come; last bytes: %r" % got[-300:])
        got += game_pty.read_some(master, 0.01)
    return got


def read_quiet(quiet=0.3):
    got = b""
    while True:
        more = game_pty.read_some(master, quiet)
        if not more:
            return got
        got += more


try:
    read_until(lambda got: LAST_INTRODUCTION_LINE in got
               and UPDATE_END in got[got.rfind(LAST_INTRODUCTION_LINE):])
    os.write(master, F12)
    read_until(lambda got: b"8. Quit" in got)
    read_quiet()

    paste = b"a" * int(megabytes * 1024 * 1024)
    total = field("io", "rchar") + len(paste)
    ticks0, ns0 = cpu_ticks(), cpu_ns()
    start = time.monotonic()
    output, sent = b"", 0
    end = start + PATIENCE
    while field("io", "rchar") < total or state() != "S":
        if time.monotonic() > end:
            fail("the program did not take the paste")
        if sent < len(paste):
            _, writable, _ = select.select([], [master], [], 0.001)
            if writable:
                try:
                    sent += os.write(master, paste[sent:sent + 65536])
                except BlockingIOError:
                    pass
        output += game_pty.read_some(master, 0)
    wall = time.monotonic() - start
    ticks, ns = cpu_ticks() - ticks0, cpu_ns() - ns0
    output += read_quiet()  # a bell held back rings a moment later
    hwm_kb = field("status", "VmHWM")
    os.write(master, b"q")
    read_quiet()
finally:
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)

hz = os.sysconf("SC_CLK_TCK")
cpu = ns / 1e9
rows = [
    ("program", binary, ""),
    ("pasted at the main menu", "%d bytes" % len(paste), ""),
    ("wall time until all was read", "%.3f s" % wall, ""),
    ("CPU time (schedstat)", "%.3f s" % cpu,
     "target < 0.5 s per MB: " + ("meets the target" if cpu < 0.5 * megabytes
                                  else "MISSES the target")),
    ("CPU time (utime+stime)", "%d ticks of 1/%d s" % (ticks, hz), ""),
    ("bells sent", "%d" % output.count(b"\a"), "target: a handful"),
    ("bytes sent meanwhile", "%d" % len(output), ""),
    ("peak memory (VmHWM)", "%d kB" % hwm_kb, ""),
]
for label, figure, target in rows:
    print("%-32s %-24s %s" % (label + ":", figure, target))
PYTHON
