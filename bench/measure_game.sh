#!/usr/bin/env bash
# What the real game costs on a pseudo-terminal of 80x25, played by a small script: time
# from exec to the first banner frame, bytes of the title, of the main screen drawn over
# the introduction, of a main-menu highlight move and of a map step, CPU and context
# switches while idle at the main menu, CPU per key, and peak memory.
#
# Run by hand, on a Release build:
#   bench/measure_game.sh build-release/lockertrade [idle-seconds] [keys-for-cpu]
set -euo pipefail

binary=${1:?usage: $0 BINARY [IDLE-SECONDS] [KEYS-FOR-CPU]}
[[ -x $binary ]] || { echo "not an executable: $binary" >&2; exit 1; }

PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" exec python3 - "$binary" "${2:-10}" "${3:-200}" <<'PYTHON'
import os, select, signal, statistics, sys, time

import game_pty

binary, idle_seconds, cpu_keys = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])

UP, DOWN, LEFT, ENTER, SPACE = b"\x1b[A", b"\x1b[B", b"\x1b[D", b"\r", b" "
F12 = b"\x1b[24~"  # ends a timed wait; no trap catches it and every line input ignores it
BLOCK = "█".encode()
UPDATE_END = b"\x1b[?2026l"
CLEAR = b"\x1b[2J"  # the first frame clears the screen (the keyboard query comes before it)
LAST_INTRODUCTION_LINE = b"is greater.  Take Caution, and Sell Well"
PATIENCE = 10.0


def fail(message):
    sys.exit("measure_game: " + message)


class Game:
    """The program as the foreground job of its own session on a new pseudo-terminal."""

    def __init__(self, path):
        # The figures are those of a UTF-8 colour terminal, whatever this shell has.
        self.master, self.pid, self.exec_ns = game_pty.start(path, game_pty.UTF8_COLOUR)
        os.set_blocking(self.master, False)
        self.chunks = []  # (monotonic ns when read, bytes)

    def read_for(self, seconds):
        """Reads what arrives within the time; returns the bytes."""
        got = b""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return got
            while True:
                try:
                    data = os.read(self.master, 65536)
                except BlockingIOError:
                    break
                except OSError:
                    return got
                if not data:
                    return got
                self.chunks.append((time.monotonic_ns(), data))
                got += data

    def read_until(self, test):
        """Reads until the bytes read here pass the test; returns them."""
        got = b""
        end = time.monotonic() + PATIENCE
        while not test(got):
            if time.monotonic() > end:
                fail("the screen did not come; last bytes: %r" % got[-300:])
            got += self.read_for(0.01)
        return got

    def read_quiet(self, quiet=0.05):
        """Reads until nothing has arrived for the quiet time."""
        got = b""
        while True:
            more = self.read_for(quiet)
            if not more:
                return got
            got += more

    def proc(self, name):
        with open("/proc/%d/%s" % (self.pid, name)) as f:
            return f.read()

    def io(self, field):
        for line in self.proc("io").splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        fail("no %s in /proc/PID/io" % field)

    def bytes_read(self):
        return self.io("rchar")

    def state(self):
        return self.proc("stat").rpartition(")")[2].split()[0]

    def status(self, field):
        for line in self.proc("status").splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        fail("no %s in /proc/PID/status" % field)

    def cpu_ns(self):
        return int(self.proc("schedstat").split()[0])

    def cpu_ticks(self):
        fields = self.proc("stat").rpartition(")")[2].split()
        return int(fields[11]) + int(fields[12])

    def settle(self, total):
        """Waits until the program has read `total` bytes in all and sleeps again;
        returns what it wrote meanwhile."""
        got = b""
        end = time.monotonic() + PATIENCE
        while not (self.bytes_read() >= total and self.state() == "S"):
            if time.monotonic() > end:
                fail("the program did not take the key")
            got += self.read_for(0.001)
        return got

    def key(self, data):
        """Types the key, waits until it has been handled, returns the bytes it drew."""
        total = self.bytes_read() + len(data)
        os.write(self.master, data)
        return self.settle(total) + self.read_quiet()

    def end(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
            self.pid = 0


def main_menu_done(got):
    return b"8. Quit" in got and got.endswith(UPDATE_END)


game = Game(binary)
try:
    # ---- The title: every byte until the introduction's frame has ended.
    title = game.read_until(
        lambda got: LAST_INTRODUCTION_LINE in got
        and UPDATE_END in got[got.rfind(LAST_INTRODUCTION_LINE):])
    first_frame_ns = next(t for t, data in game.chunks if CLEAR in data)
    first_frame_ms = (first_frame_ns - game.exec_ns) / 1e6
    banner_ns = next(t for t, data in game.chunks if BLOCK in data)
    banner_ms = (banner_ns - game.exec_ns) / 1e6
    title += game.read_quiet()

    # ---- A key ends the wait: the main screen is drawn over the introduction.
    total = game.bytes_read() + len(F12)
    os.write(game.master, F12)
    over_introduction = game.read_until(main_menu_done)
    over_introduction += game.settle(total) + game.read_quiet()

    # ---- Idle at the main menu.
    ns0, ticks0 = game.cpu_ns(), game.cpu_ticks()
    voluntary0 = game.status("voluntary_ctxt_switches")
    involuntary0 = game.status("nonvoluntary_ctxt_switches")
    idle_bytes = game.read_for(idle_seconds)
    idle_ns, idle_ticks = game.cpu_ns() - ns0, game.cpu_ticks() - ticks0
    idle_voluntary = game.status("voluntary_ctxt_switches") - voluntary0
    idle_involuntary = game.status("nonvoluntary_ctxt_switches") - involuntary0

    # ---- Highlight moves: line 1 down to 8 and back up. The first press after a
    # change of direction (and the first on a fresh screen) shows the same line again.
    moves, unchanged = [], {}
    unchanged["first down on a fresh screen"] = len(game.key(DOWN))
    moves += [len(game.key(DOWN)) for _ in range(7)]
    unchanged["down on line 8"] = len(game.key(DOWN))
    unchanged["first up after the downs"] = len(game.key(UP))
    moves += [len(game.key(UP)) for _ in range(7)]
    unchanged["up on line 1"] = len(game.key(UP))

    # ---- CPU per key: highlight moves down and up, each handled before the next.
    ns0, reads0, writes0 = game.cpu_ns(), game.io("syscr"), game.io("syscw")
    for i in range(cpu_keys):
        total = game.bytes_read() + len(DOWN)
        os.write(game.master, DOWN if (i // 8) % 2 == 0 else UP)
        game.settle(total)
    cpu_per_key_ns = (game.cpu_ns() - ns0) / cpu_keys
    reads_per_key = (game.io("syscr") - reads0) / cpu_keys
    writes_per_key = (game.io("syscw") - writes0) / cpu_keys
    game.read_quiet()
    for _ in range(9):  # nine ups leave the highlight counter at 0, as on a fresh screen
        game.key(UP)

    # ---- A move: line 4 (the first down shows line 1 again), the instruction screen,
    # the walk from row 11, column 40 through the doorway onto the word "Bathroom".
    for _ in range(4):
        game.key(DOWN)
    game.key(SPACE)
    game.key(ENTER)
    steps = [len(game.key(LEFT)) for _ in range(27)]
    steps += [len(game.key(UP)) for _ in range(5)]
    steps += [len(game.key(LEFT)) for _ in range(2)]
    arrival = game.key(UP)
    if b"Bathroom" not in arrival:
        fail("the walk did not arrive: %r" % arrival[-300:])
    after_move = game.key(F12)
    if b"Day =  1" not in after_move:
        fail("no main screen of day 1 after the move")
    hwm_kb = game.status("VmHWM")
    rss_kb = game.status("VmRSS")

    os.write(game.master, b"q")
    _, status = os.waitpid(game.pid, 0)
    game.pid = 0
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        fail("the program did not end with status 0 after q")
finally:
    game.end()


def verdict(ok):
    return "meets the target" if ok else "MISSES the target"


move_median = statistics.median(moves)
step_median = statistics.median(steps)
idle_percent = idle_ns / 1e7 / idle_seconds
hz = os.sysconf("SC_CLK_TCK")
rows = [
    ("exec to the first frame (cleared screen)", "%.2f ms" % first_frame_ms, ""),
    ("exec to the first banner frame", "%.2f ms" % banner_ms,
     "target < 10 ms: " + verdict(banner_ms < 10)),
    ("bytes of the whole title", "%d (%.1f KB)" % (len(title), len(title) / 1024),
     "target < 64 KB: " + verdict(len(title) < 64 * 1024)),
    ("bytes of the main screen over the introduction", "%d" % len(over_introduction),
     "target < 700: " + verdict(len(over_introduction) < 700)),
    ("bytes per highlight move, median of %d" % len(moves), "%g (min %d, max %d)"
     % (move_median, min(moves), max(moves)),
     "target within 10% of 54: " + verdict(abs(move_median - 54) <= 5.4)),
    ("bytes per highlight move, all", " ".join(str(n) for n in moves), ""),
]
rows += [("bytes of a key that changes nothing, " + name, "%d" % n,
          "target 0: " + verdict(n == 0)) for name, n in unchanged.items()]
rows += [
    ("bytes per map step, median of %d" % len(steps), "%g (min %d, max %d)"
     % (step_median, min(steps), max(steps)), "target < 40: " + verdict(step_median < 40)),
    ("idle at the main menu", "%g s, %d bytes written" % (idle_seconds, len(idle_bytes)), ""),
    ("  CPU time (schedstat)", "%.3f ms = %.5f%% of one core" % (idle_ns / 1e6, idle_percent),
     "target < 0.1%: " + verdict(idle_percent < 0.1)),
    ("  CPU time (utime+stime)", "%d ticks of 1/%d s" % (idle_ticks, hz), ""),
    ("  voluntary context switches", "%d" % idle_voluntary, ""),
    ("  involuntary context switches", "%d" % idle_involuntary, ""),
    ("CPU per key, %d highlight keys" % cpu_keys, "%.4f ms" % (cpu_per_key_ns / 1e6),
     "target < 0.1 ms: " + verdict(cpu_per_key_ns < 1e5)),
    ("  read and write calls per key", "%.1f and %.1f" % (reads_per_key, writes_per_key), ""),
    ("peak memory (VmHWM) after a move", "%d kB" % hwm_kb,
     "target < 3 MB: " + verdict(hwm_kb < 3 * 1024)),
    ("resident memory (VmRSS) then", "%d kB" % rss_kb, ""),
]
print("program: %s" % binary)
for label, figure, target in rows:
    print("%-70s %-30s %s" % (label + ":", figure, target))
PYTHON
