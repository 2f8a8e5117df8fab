#!/usr/bin/env python3
# Records a whole game of the real program in a pseudo-terminal, by keys alone, into the
# file named by the second argument: tests/journal/data/pty_game.journal, recorded again
# whenever the replay version changes. The keys need no screen reading: a purchase of
# one Spitwad Launcher, 46 moves with the price list between them, the game-over
# screen's Enter; F12 ends the timed waits.
#
#   tests/journal/record/record_pty_game.py build/lockertrade tests/journal/data/pty_game.journal
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../bench"))
import game_pty  # noqa: E402

UP, DOWN, LEFT = "\x1b[A", "\x1b[B", "\x1b[D"
F12 = "\x1b[24~"


def main():
    binary, out = sys.argv[1], sys.argv[2]
    state = game_pty.state_folder()
    master, pid, _ = game_pty.start(binary, game_pty.UTF8_COLOUR, state)
    os.set_blocking(master, False)

    def keys(*sequence, gap=0.03):
        for k in sequence:
            os.write(master, k.encode())
            time.sleep(gap)
            game_pty.read_some(master, 0)

    def settle(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            game_pty.read_some(master, 0.05)

    def select(line):  # from a fresh main screen: the first press shows line 1 again
        keys(*([DOWN] * line), " ")

    settle(2.5)  # the banner
    keys(F12)
    select(2)
    keys("7", "\r", "1", "\r", "\r")
    for day in range(46):
        select(4)
        keys("\r")
        keys(*([LEFT] * 27 + [UP] * 5 + [LEFT] * 2 + [UP]))
        settle(0.2)
        keys(F12)  # the arrival's wait
        if day < 45:
            keys(" ", "\r")  # the price list
    settle(0.3)
    keys("\r")  # the game-over screen
    for _ in range(100):
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        settle(0.05)
    else:
        sys.exit("the game did not end")
    journal = os.path.join(state, "lockertrade", "last-game.journal")
    if not os.path.exists(journal):
        sys.exit("no finished game in %s: %s" % (state, os.listdir(os.path.join(state, "lockertrade"))))
    shutil.copyfile(journal, out)
    print("%d bytes, exit status %d" % (os.path.getsize(out), os.waitstatus_to_exitcode(status)))


main()
