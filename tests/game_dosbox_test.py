#!/usr/bin/env python3
"""The example game's GAME.EXE as a real DOS program in DOSBox.

Runs GAME.EXE in DOSBox on an Xvfb server, configured as pixview_dosbox_test.py configures
it (an unscaled 320 x 200 window, exit when the program ends). For each of the game's
screens: waits until the window shows the whole expected screen (game_screens.py: from the
pictures' data and the game's tables), checks that it stays while no key is pressed, and
presses a key, an extended one among them. After the last screen's key the program must end
and DOSBox close by itself (DOSBox's own status is always 0).

    game_dosbox_test.py --program GAME.EXE --build GAME_BUILD_FOLDER --source main.c [--screenshots FOLDER]
"""
import os
import sys
import tempfile
import time

from game_screens import expected_screens
from pixview_dosbox_test import CONFIG
from screen_support import Failure, Session, check, compare_frame, run_test, wait_for_exit

KEYS = ["space", "Up", "Return", "F1"]


def wait_for_screen(session, dosbox, screen, what, started):
    problem = "no DOSBox window"
    while True:
        if dosbox.poll() is not None:
            raise Failure("DOSBox ended before %s" % what)
        if time.monotonic() - started > 30:
            raise Failure("%s did not appear: %s" % (what, problem))
        windows = session.run("xdotool", "search", "--pid", str(dosbox.pid)).stdout.split()
        if windows:
            window = windows[-1].decode()
            shot = session.run("xwd", "-silent", "-id", window)
            problem = compare_frame(shot.stdout, screen) if shot.returncode == 0 else "no screenshot"
            if problem is None:
                return window, shot.stdout
        time.sleep(0.1)


def run(args):
    screens = [screen.colours() for screen in expected_screens(args.build, args.source)]
    check(len(screens) <= len(KEYS), "more screens than keys to press")
    folder, program = os.path.split(os.path.abspath(args.program))
    with tempfile.TemporaryDirectory() as scratch, Session() as session:
        config = os.path.join(scratch, "dosbox.conf")
        with open(config, "w") as out:
            out.write(CONFIG.format(folder=folder, program=program))
        env = dict(session.env, SDL_AUDIODRIVER="dummy", HOME=scratch)
        dosbox = session.start(["dosbox", "-conf", config], env=env, cwd=scratch)
        for number, screen in enumerate(screens, 1):
            what = "screen %d of %d" % (number, len(screens))
            started = time.monotonic()
            window, shot = wait_for_screen(session, dosbox, screen, what, started)
            if args.screenshots:
                open(os.path.join(args.screenshots, "dos-screen%d.xwd" % number), "wb").write(shot)
            print("%s shown whole after %.2f s" % (what, time.monotonic() - started))
            # Still there while no key is pressed.
            time.sleep(1)
            problem = compare_frame(session.run("xwd", "-silent", "-id", window).stdout, screen)
            check(dosbox.poll() is None and problem is None, "%s changed without a key: %s" % (what, problem))
            session.run("xdotool", "windowfocus", "--sync", window)
            session.run("xdotool", "key", KEYS[number - 1])
        try:
            wait_for_exit(dosbox, 10)
        except Failure:
            raise Failure("DOSBox still runs 10 s after the last key: the game did not end")


def arguments(parser):
    parser.add_argument("--program", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--screenshots")


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
