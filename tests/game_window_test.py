#!/usr/bin/env python3
"""The example game (examples/game) for Linux, played in a real X server.

Starts Xvfb, runs the game, and for each of its screens waits until the window shows the
whole expected screen (every pixel of the 4:3 window, as pixview_window_test.py compares
them), checks that it stays while no key is pressed, and presses a key: a plain one, an
extended one (two bytes, which must move on one screen only), and so on. After the last
screen's key the game must end with status 0 and nothing on standard error.

    game_window_test.py --game PATH --build GAME_BUILD_FOLDER --source main.c [--screenshots FOLDER]
"""
import os
import subprocess
import sys
import time

from game_screens import expected_screens
from screen_support import Failure, Session, check, compare_window, run_test, wait_for_exit, window_showing

# One key for each screen's end, in turn: an arrow gives DOS two bytes, 0 and its scan code.
KEYS = ["space", "Up", "Return", "F1"]


def wait_for_screen(session, game, screen, what, screenshot_path):
    """Waits until the game's window shows `screen` whole; returns the window's id."""
    started = time.monotonic()
    problem = "no window"
    while time.monotonic() - started < 15:
        if game.poll() is not None:
            raise Failure("the game ended before %s: status %d, stderr %r"
                          % (what, game.returncode, game.stderr.read().decode()))
        # SDL may replace its window while starting up: look for it anew each time.
        found = session.run("xdotool", "search", "--pid", str(game.pid)).stdout
        window, problem = window_showing(session, found, screen, screenshot_path)
        if window is not None:
            return window
        time.sleep(0.05)
    raise Failure("%s did not appear: %s" % (what, problem))


def run(args):
    screens = [screen.colours() for screen in expected_screens(args.build, args.source)]
    check(len(screens) <= len(KEYS), "more screens than keys to press")
    with Session() as session:
        game = session.start([args.game], env=session.env, stderr=subprocess.PIPE)
        for number, screen in enumerate(screens, 1):
            what = "screen %d of %d" % (number, len(screens))
            shot = os.path.join(args.screenshots, "screen%d.xwd" % number) if args.screenshots else None
            window = wait_for_screen(session, game, screen, what, shot)
            # Still there while no key is pressed.
            time.sleep(0.5)
            problem = compare_window(session.run("xwd", "-silent", "-id", window).stdout, screen)
            check(problem is None, "%s changed without a key: %s" % (what, problem))
            session.run("xdotool", "windowfocus", "--sync", window)
            session.run("xdotool", "key", KEYS[number - 1])
            print("%s shown whole; %s pressed" % (what, KEYS[number - 1]))
        try:
            status = wait_for_exit(game, 5)
        except Failure:
            raise Failure("the game still runs 5 s after the last key")
        errors = game.stderr.read().decode()
        check(status == 0 and errors == "", "status %d after the last key, stderr %r" % (status, errors))


def arguments(parser):
    parser.add_argument("--game", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--screenshots")


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
