#!/usr/bin/env python3
"""PIXVIEW.EXE as a real DOS program in DOSBox.

Runs the program in DOSBox on an Xvfb server, takes a screenshot of DOSBox's unscaled
320 x 200 window and compares every pixel with what the picture header says: the picture
centred in its palette, index 0 elsewhere. Then presses a key: the program ends and DOSBox
(told to exit after it) closes by itself. DOSBox always exits with status 0, so the screen
and DOSBox ending are all there is to judge by.

    pixview_dosbox_test.py --program PIXVIEW.EXE --raw PICTURE.raw [--key KEY] [--screenshot OUT.xwd]
"""
import os
import sys
import tempfile
import time

from screen_support import Failure, Session, compare_frame, expected_screen, run_test, wait_for_exit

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
    screen = expected_screen(args.raw)
    with tempfile.TemporaryDirectory() as scratch, Session() as session:
        config = os.path.join(scratch, "dosbox.conf")
        with open(config, "w") as out:
            out.write(CONFIG.format(folder=folder, program=program))
        env = dict(session.env, SDL_AUDIODRIVER="dummy", HOME=scratch)
        launched = time.monotonic()
        dosbox = session.start(["dosbox", "-conf", config], env=env, cwd=scratch)

        problem = "no DOSBox window"
        while True:
            if dosbox.poll() is not None:
                raise Failure("DOSBox ended before the picture was shown")
            if time.monotonic() - launched > 30:
                raise Failure("the picture did not appear: %s" % problem)
            windows = session.run("xdotool", "search", "--pid", str(dosbox.pid)).stdout.split()
            window = windows[-1].decode() if windows else None
            if window:
                shot = session.run("xwd", "-silent", "-id", window)
                problem = compare_frame(shot.stdout, screen) if shot.returncode == 0 else "no screenshot"
                if problem is None:
                    break
            time.sleep(0.1)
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
    parser.add_argument("--raw", required=True)
    parser.add_argument("--key", default="space")
    parser.add_argument("--screenshot")


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
