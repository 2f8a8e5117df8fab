#!/usr/bin/env bash
# What hostile surroundings cost the real game on a pseudo-terminal of 80x25: the time
# from exec to the first banner frame with terminfo entries that are no files (a FIFO,
# the terminal itself, a folder) and on a terminal left raw; the CPU and wall time of
# OSC 52 answers of 5,000 bytes to 1 MB at the main menu; the delay of keys given back
# after a lone introducer; and, without a controlling terminal, the time from a resize
# to the redraw. Prints median, minimum and maximum over the runs.
# Run by hand, on a Release build:
#   bench/measure_hostile.sh build-release/lockertrade [runs]
set -euo pipefail

binary=${1:?usage: $0 BINARY [RUNS]}
[[ -x $binary ]] || { echo "not an executable: $binary" >&2; exit 1; }

PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" exec python3 - "$binary" "${2:-20}" <<'PYTHON'
import fcntl, os, shutil, signal, statistics, struct, sys, tempfile, termios, time

import game_pty

binary, runs = sys.argv[1], int(sys.argv[2])
BLOCK = "█".encode()
F12 = b"\x1b[24~"
UPDATE_END = b"\x1b[?2026l"
LAST_INTRODUCTION_LINE = b"is greater.  Take Caution, and Sell Well"
TOO_SMALL = b"needs a terminal of at least 80x24"
PATIENCE = 10.0


def fail(message):
    sys.exit("measure_hostile: " + message)


def summary(values):
    return "median %7.2f ms   min %7.2f   max %7.2f" % (
        statistics.median(values), min(values), max(values))


def launch(*args, **kwargs):
    master, pid, exec_ns = game_pty.start(*args, **kwargs)
    os.set_blocking(master, False)
    return master, pid, exec_ns


def stop(master, pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(master)


def read_until(master, test, what):
    got = b""
    end = time.monotonic() + PATIENCE
    while not test(got):
        if time.monotonic() > end:
            fail("no %s; last bytes: %r" % (what, got[-300:]))
        got += game_pty.read_some(master, 0.005)
    return got


def to_main_menu(master):
    read_until(master, lambda got: LAST_INTRODUCTION_LINE in got
               and UPDATE_END in got[got.rfind(LAST_INTRODUCTION_LINE):], "introduction")
    os.write(master, F12)
    read_until(master, lambda got: b"8. Quit" in got, "main menu")
    while game_pty.read_some(master, 0.2):
        pass


def proc(pid, name):
    with open("/proc/%d/%s" % (pid, name)) as f:
        return f.read()


def rchar(pid):
    for line in proc(pid, "io").splitlines():
        if line.startswith("rchar:"):
            return int(line.split()[1])
    fail("no rchar")


def sleeping(pid):
    return proc(pid, "stat").rpartition(")")[2].split()[0] == "S"


def cpu_ns(pid):
    return int(proc(pid, "schedstat").split()[0])


def left_raw():
    modes = termios.tcgetattr(0)
    modes[0] &= ~(termios.BRKINT | termios.ICRNL | termios.INPCK | termios.ISTRIP | termios.IXON)
    modes[1] &= ~termios.OPOST
    modes[3] &= ~(termios.ECHO | termios.ICANON | termios.IEXTEN | termios.ISIG)
    modes[6][termios.VMIN] = 0
    modes[6][termios.VTIME] = 0
    termios.tcsetattr(0, termios.TCSANOW, modes)


# ---- The start -------------------------------------------------------------------------
folder = tempfile.mkdtemp(prefix="lt-terminfo-")
try:
    os.mkdir(folder + "/x")
    os.mkfifo(folder + "/x/xfifo")
    os.symlink("/dev/tty", folder + "/x/xtty")
    os.mkdir(folder + "/x/xfolder")
    starts = [
        ("TERM=xterm, the system's entry", {"LC_ALL": "C.UTF-8", "TERM": "xterm"}, None),
        ("the entry a FIFO nobody writes", {"LC_ALL": "C.UTF-8", "TERM": "xfifo",
                                            "TERMINFO": folder}, None),
        ("the entry a link to /dev/tty", {"LC_ALL": "C.UTF-8", "TERM": "xtty",
                                          "TERMINFO": folder}, None),
        ("the entry a folder", {"LC_ALL": "C.UTF-8", "TERM": "xfolder", "TERMINFO": folder}, None),
        ("a terminal left raw (VMIN 0)", game_pty.UTF8_COLOUR, left_raw),
    ]
    print("program: %s, %d runs each" % (binary, runs))
    print("exec to the first banner frame:")
    for label, env, prepare in starts:
        values = []
        for _ in range(runs):
            master, pid, exec_ns = launch(binary, env, prepare=prepare)
            got = b""
            end = time.monotonic() + PATIENCE
            try:
                while BLOCK not in got:
                    if time.monotonic() > end:
                        fail("no banner frame for %s; last bytes: %r" % (label, got[-200:]))
                    more = game_pty.read_some(master, 0.5)
                    if more:
                        got += more
                        if BLOCK in got:
                            values.append((time.monotonic_ns() - exec_ns) / 1e6)
            finally:
                stop(master, pid)
        print("  %-40s %s" % (label + ":", summary(values)))
finally:
    shutil.rmtree(folder)

# ---- Answers at the main menu ----------------------------------------------------------
print("an OSC 52 answer at the main menu (base64 with q in it), from the first byte until read:")
for length in (5000, 20000, 1000000):
    answer = b"\x1b]52;c;" + (b"cXVpdCBx/q+Qq0" * (length // 14 + 1))[:length - 8] + b"\x07"
    master, pid, _ = launch(binary, game_pty.UTF8_COLOUR)
    try:
        to_main_menu(master)
        total = rchar(pid) + len(answer)
        ns0 = cpu_ns(pid)
        start = time.monotonic()
        sent = 0
        while rchar(pid) < total or not sleeping(pid):
            if time.monotonic() > start + PATIENCE:
                fail("the answer was not read")
            if sent < len(answer):
                try:
                    sent += os.write(master, answer[sent:sent + 65536])
                except BlockingIOError:
                    time.sleep(0.0005)
            game_pty.read_some(master, 0)
        wall = (time.monotonic() - start) * 1e3
        cpu = (cpu_ns(pid) - ns0) / 1e6
        alive = os.waitpid(pid, os.WNOHANG) == (0, 0)
        print("  %8d bytes: %7.2f ms wall, %7.2f ms CPU, %s" % (
            len(answer), wall, cpu, "still at the main menu" if alive else "THE GAME ENDED"))
    finally:
        stop(master, pid)

# ---- Keys given back -------------------------------------------------------------------
print("from the write to the end of the game at the main menu (q quits):")
for label, keys in (("q alone", b"q"), ("ESC ] then q, given back after the pause", b"\x1b]q"),
                    ("ESC P then q", b"\x1bPq")):
    values = []
    for _ in range(max(3, runs // 4)):
        master, pid, _ = launch(binary, game_pty.UTF8_COLOUR)
        try:
            to_main_menu(master)
            start = time.monotonic_ns()
            os.write(master, keys)
            end = time.monotonic() + PATIENCE
            while os.waitpid(pid, os.WNOHANG) == (0, 0):
                if time.monotonic() > end:
                    fail("the game did not end after %r" % keys)
                game_pty.read_some(master, 0.001)
            values.append((time.monotonic_ns() - start) / 1e6)
            pid = None
        finally:
            if pid is not None:
                stop(master, pid)
            else:
                os.close(master)
    print("  %-40s %s" % (label + ":", summary(values)))

# ---- Resizes without a controlling terminal --------------------------------------------
print("without a controlling terminal (setsid), a resize to 70x20 until the message shows:")
values = []
for _ in range(max(3, runs // 4)):
    master, pid, _ = launch(binary, game_pty.UTF8_COLOUR, controlling=False)
    try:
        to_main_menu(master)
        start = time.monotonic_ns()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 20, 70, 0, 0))
        read_until(master, lambda got: TOO_SMALL in got, "message")
        values.append((time.monotonic_ns() - start) / 1e6)
    finally:
        stop(master, pid)
print("  %-40s %s" % ("resize to the message:", summary(values)))
PYTHON
