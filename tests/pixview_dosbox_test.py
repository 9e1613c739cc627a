#!/usr/bin/env python3
"""A DOS program of the kit (PIXVIEW.EXE, a game) as a real DOS program in DOSBox.

Runs the program in DOSBox on an Xvfb server, takes screenshots of DOSBox's unscaled
320 x 200 window and compares every pixel with the screen the program should show; then
presses a key and waits for the next screen. After the last one the program ends and
DOSBox (told to exit after it) closes by itself. DOSBox always exits with status 0, so the
screens and DOSBox ending are all there is to judge by.

    pixview_dosbox_test.py --program PIXVIEW.EXE --raw PICTURE.raw [--key KEY] [--screenshot OUT.xwd]
        The viewer: the picture centred in its palette, index 0 elsewhere.
    pixview_dosbox_test.py --program GAME.EXE --picture NAME=RAW... --screen "ITEM..." [--key KEY]
        A program that draws the named pictures, screen after screen, as
        screen_support.drawn_screens reads each screen's items.
"""
import os
import sys
import tempfile
import time

from screen_support import (Failure, Session, check, colours_of, compare_frame, drawn_screens, expected_screen,
                            read_pictures, run_test, wait_for_exit)

CONFIG = """\
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[render]
frameskip=0
aspect=false
scaler=none
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[autoexec]
mount c "{folder}"
c:
{program}
exit
"""


def run(args):
    folder, program = os.path.split(os.path.abspath(args.program))
    if args.raw:
        check(not args.picture and not args.screen, "--raw is the viewer's: no --picture or --screen with it")
        screens = [expected_screen(args.raw)]
    else:
        screens = [colours_of(display, dac) for display, dac in drawn_screens(args.screen, read_pictures(args.picture))]
    with tempfile.TemporaryDirectory() as scratch, Session() as session:
        config = os.path.join(scratch, "dosbox.conf")
        with open(config, "w") as out:
            out.write(CONFIG.format(folder=folder, program=program))
        env = dict(session.env, SDL_AUDIODRIVER="dummy", HOME=scratch)
        launched = time.monotonic()
        dosbox = session.start(["dosbox", "-conf", config], env=env, cwd=scratch)

        window = None
        for number, screen in enumerate(screens, 1):
            problem = "no DOSBox window"
            shown = time.monotonic()
            while True:
                if dosbox.poll() is not None:
                    raise Failure("DOSBox ended before screen %d was shown" % number)
                if time.monotonic() - shown > 30:
                    raise Failure("screen %d did not appear: %s" % (number, problem))
                windows = session.run("xdotool", "search", "--pid", str(dosbox.pid)).stdout.split()
                window = windows[-1].decode() if windows else None
                if window:
                    shot = session.run("xwd", "-silent", "-id", window)
                    problem = compare_frame(shot.stdout, screen) if shot.returncode == 0 else "no screenshot"
                    if problem is None:
                        break
                time.sleep(0.1)
            if number == 1:
                print("launch to picture %.2f s" % (time.monotonic() - launched))
                if args.screenshot:
                    open(args.screenshot, "wb").write(shot.stdout)
                # Still waiting for a key: the picture stays.
                time.sleep(1)
                if dosbox.poll() is not None:
                    raise Failure("DOSBox ended without a key")
            session.run("xdotool", "windowfocus", "--sync", window)
            session.run("xdotool", "key", args.key)
        pressed = time.monotonic()
        wait_for_exit(dosbox, 10)
        print("key to DOSBox closed %.2f s" % (time.monotonic() - pressed))


def arguments(parser):
    parser.add_argument("--program", required=True)
    parser.add_argument("--raw")
    parser.add_argument("--picture", action="append", default=[])
    parser.add_argument("--screen", action="append", default=[])
    parser.add_argument("--key", default="space")
    parser.add_argument("--screenshot")


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
