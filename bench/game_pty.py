# The real program started as the foreground job of its own session on a new
# pseudo-terminal of 80x25 (or in a session without a controlling terminal, with the
# terminal's modes set before exec on request), as the measurement scripts run it: the
# master side, the process id, and the monotonic clock read just before exec; and what
# it has written, read without waiting past a time limit. Each start gets a journal
# folder of its own (XDG_STATE_HOME), so that no run resumes another's game or touches
# the user's.
import atexit
import fcntl
import os
import select
import shutil
import struct
import tempfile
import termios
import time

# The environment of a UTF-8 colour terminal, whatever the shell running a script has:
# xterm, whose entry (in every system's terminfo) says it erases in the current background.
UTF8_COLOUR = {"LC_ALL": "C.UTF-8", "TERM": "xterm"}


def state_folder():
    """A fresh folder for XDG_STATE_HOME, removed when the script ends."""
    folder = tempfile.mkdtemp(prefix="lt-state-")
    atexit.register(shutil.rmtree, folder, True)
    return folder


def start(binary, terminal_env=None, state_home=None, controlling=True, prepare=None):
    """Forks and execs `binary` on a new pseudo-terminal. `terminal_env` replaces those
    variables (and drops NO_COLOR); None keeps the environment as it is. XDG_STATE_HOME
    is `state_home`, or a fresh folder. With `controlling` false the terminal is not the
    program's controlling one (a session of its own without it, as setsid gives);
    `prepare`, when given, runs in the child just before exec, the terminal on
    descriptors 0 to 2. Returns (master, pid, exec_ns)."""
    state = state_home or state_folder()
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    clock_read, clock_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.close(clock_read)
        os.setsid()
        if controlling:
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(slave)
        env = dict(os.environ)
        if terminal_env is not None:
            env.pop("NO_COLOR", None)
            env.update(terminal_env)
        env["XDG_STATE_HOME"] = state
        if prepare is not None:
            prepare()
        os.write(clock_write, str(time.monotonic_ns()).encode())
        os.close(clock_write)
        os.execve(binary, [binary], env)
    os.close(slave)
    os.close(clock_write)
    exec_ns = int(os.read(clock_read, 64))
    os.close(clock_read)
    return master, pid, exec_ns


def read_some(master, timeout):
    """What the program has written by now: waits at most `timeout` seconds for the
    first bytes, then takes all that is there without waiting."""
    got = b""
    if select.select([master], [], [], timeout)[0]:
        while True:
            try:
                data = os.read(master, 65536)
            except (BlockingIOError, OSError):
                break
            if not data:
                break
            got += data
    return got
