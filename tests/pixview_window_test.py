#!/usr/bin/env python3
"""pixview in a real X server, as a person would use it.

Starts Xvfb, runs pixview, takes screenshots of its window with xwd and compares every
pixel of the 320 x 200 screen (sampled at the centre of each scaled pixel) with the picture
it was built with, or the one named on its command line; then ends it the ways a person
would. Pictures it cannot show must be refused without a window.

    pixview_window_test.py --pixview PATH --raw PICTURE.raw --picture OTHER.raw --pixraw PATH
                           --case NAME [--screenshot OUT.xwd]
    pixview_window_test.py --list-cases
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from screen_support import (Failure, Session, bad_pictures, check, compare_window, expected_from_pixraw,
                            expected_screen, gradient_png, run_cases, wait_for, wait_for_exit, window_showing)


def show_picture(session, pixview, screen, screenshot_path=None, arguments=()):
    """Starts pixview (with `arguments`) and waits until its window shows the whole expected
    screen. Returns (process, window id, seconds from launch to picture)."""
    launched = time.monotonic()
    process = session.start([pixview] + list(arguments), env=session.env, stderr=subprocess.PIPE)
    problem = "no window"
    while time.monotonic() - launched < 15:
        if process.poll() is not None:
            raise Failure("pixview ended early: %s" % process.stderr.read().decode())
        # SDL may replace its window while starting up: look for it anew each time.
        found = session.run("xdotool", "search", "--name", "^pixview$").stdout
        window, problem = window_showing(session, found, screen, screenshot_path)
        if window is not None:
            return process, window, time.monotonic() - launched
        time.sleep(0.05)
    raise Failure("the picture did not appear: %s" % problem)


def press(session, window, key):
    session.run("xdotool", "windowfocus", "--sync", window)
    session.run("xdotool", "key", key)


def check_ended_well(process, what):
    status = wait_for_exit(process, 5)
    check(status == 0, "status %d after %s; stderr %r" % (status, what, process.stderr.read().decode()))


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# ---------------------------------------------------------------- cases

def case_key_ends(args, screen):
    with Session() as session:
        process, window, to_picture = show_picture(session, args.pixview, screen, args.screenshot)
        before = cpu_seconds(process.pid)
        time.sleep(3)
        cpu = (cpu_seconds(process.pid) - before) / 3 * 100
        pressed = time.monotonic()
        press(session, window, "space")
        status = wait_for_exit(process, 5)
        to_exit = time.monotonic() - pressed
        print("launch to picture %.3f s, CPU while waiting %.1f %% of one core, key to exit %.3f s"
              % (to_picture, cpu, to_exit))
        check(status == 0, "exit status %d after a key" % status)
        # Waiting must sleep, not spin: a polling loop shows as a whole core.
        check(cpu < 25, "pixview used %.1f %% of a core while waiting" % cpu)


def case_extended_key_ends(args, screen):
    with Session() as session:
        process, window, _ = show_picture(session, args.pixview, screen)
        press(session, window, "Up")
        check_ended_well(process, "an arrow key")


def case_ctrl_c_ends(args, screen):
    with Session() as session:
        process, window, _ = show_picture(session, args.pixview, screen)
        press(session, window, "ctrl+c")
        check_ended_well(process, "Ctrl+C")


def case_sigterm_ends(args, screen):
    with Session() as session:
        process, _, _ = show_picture(session, args.pixview, screen)
        process.send_signal(signal.SIGTERM)
        check_ended_well(process, "SIGTERM")


def case_resized_window_keeps_the_whole_picture(args, screen):
    with Session() as session:
        process, window, _ = show_picture(session, args.pixview, screen)
        hints = session.run("xwininfo", "-size", "-id", window).stdout.decode()
        check("minimum size: 320 by 240" in hints, "the window's size hints: %r" % hints)
        # No window manager holds the window to its hints: xdotool sizes it directly, to a
        # shape that takes the screen at twice its size with bars on all four sides.
        session.run("xdotool", "windowsize", window, "700", "500")
        problem = ["not resized"]

        def shows_it():
            shot = session.run("xwd", "-silent", "-id", window)
            problem[0] = compare_window(shot.stdout, screen) if shot.returncode == 0 else "no screenshot"
            return problem[0] is None

        try:
            wait_for(shows_it, 5, "the whole picture at 700 x 500")
        except Failure as failure:
            raise Failure("%s: %s" % (failure, problem[0]))
        press(session, window, "space")
        check_ended_well(process, "a key")


def case_close_window_ends(args, screen):
    with Session() as session:
        # Only a window manager can ask a window to close the way a person's click does.
        session.start(["openbox"], env=session.env)
        deadline = time.monotonic() + 10
        while session.run("wmctrl", "-m").returncode != 0:
            check(time.monotonic() < deadline, "openbox did not start")
            time.sleep(0.1)
        process, _, _ = show_picture(session, args.pixview, screen)
        session.run("wmctrl", "-c", "pixview")
        check_ended_well(process, "closing the window")


def case_close_without_window_manager_ends(args, screen):
    # Another client destroys the window, as xdotool or xkill -frame would: no window
    # manager asks first.
    with Session() as session:
        process, window, _ = show_picture(session, args.pixview, screen)
        session.run("xdotool", "windowclose", window)
        status = wait_for_exit(process, 5)
        errors = process.stderr.read().decode()
        check(status == 0 and errors == "", "status %d, stderr %r after the window was destroyed" % (status, errors))


def case_lost_display_ends(args, screen):
    # The X server goes away under the viewer: it must end at once with one line, never
    # hang or spin. Several runs, since the window's state at that moment varies.
    for run in range(6):
        with Session() as session:
            process, _, _ = show_picture(session, args.pixview, screen)
            time.sleep(0.1 * run)
            session.xvfb.kill()
            try:
                status = wait_for_exit(process, 2)
            except Failure:
                raise Failure("run %d: pixview still running 2 s after the X server ended; its threads: %s"
                              % (run, thread_states(process.pid)))
            lines = process.stderr.read().decode().splitlines()
            check(status == 1, "run %d: status %d after the X server ended" % (run, status))
            check(len(lines) == 1 and lines[0].startswith("pixview: lost the connection to the display :"),
                  "run %d: stderr was %r" % (run, lines))


def thread_states(pid):
    """What each thread of a process is doing: its state and the kernel function it waits in."""
    states = []
    for task in sorted(os.listdir("/proc/%d/task" % pid)):
        try:
            stat = open("/proc/%d/task/%s/stat" % (pid, task)).read().rsplit(")", 1)[1].split()
            wchan = open("/proc/%d/task/%s/wchan" % (pid, task)).read()
            name = open("/proc/%d/task/%s/comm" % (pid, task)).read().strip()
            try:
                kernel = open("/proc/%d/task/%s/stack" % (pid, task)).read().replace("\n", " | ")
            except OSError:
                kernel = ""
            states.append("%s %s %s %s %s" % (task, name, stat[0], wchan, kernel))
        except OSError:
            pass
    return ", ".join(states)


def case_unreachable_display_is_named(args, screen):
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["DISPLAY"] = ":987"
    result = subprocess.run([args.pixview], env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=10)
    lines = result.stderr.decode().splitlines()
    check(result.returncode == 1, "status %d with an unreachable display" % result.returncode)
    check(len(lines) == 1 and ":987" in lines[0], "stderr was %r" % result.stderr)


def case_no_display(args, screen):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    try:
        result = subprocess.run([args.pixview], env=env, capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("pixview hangs with no display")
    lines = result.stderr.decode().splitlines()
    check(result.returncode not in (0, -signal.SIGSEGV, -signal.SIGABRT),
          "status %d with no display" % result.returncode)
    check(len(lines) == 1 and lines[0].startswith("pixview: "), "stderr was %r" % result.stderr)
    print(lines[0])


def shows_named(args, screen, arguments):
    with Session() as session:
        process, window, _ = show_picture(session, args.pixview, screen, args.screenshot, arguments)
        press(session, window, "space")
        check_ended_well(process, "a key")


def case_shows_a_named_hsi_raw(args, screen):
    # Larger than the screen and with more than 256 colours: its middle, in its first 256.
    shows_named(args, expected_screen(args.picture), [args.picture])


def case_shows_a_named_png_as_pixraw_converts_it(args, screen):
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "gradient.png")
        gradient_png(png)
        options = ["--colors", "16"]
        shows_named(args, expected_from_pixraw(args.pixraw, options, png, scratch), options + [png])


def case_shows_a_named_gif_and_bmp_as_their_png(args, screen):
    # ImageMagick writes them: a truecolour BMP of the same pixels, and a GIF of an indexed
    # PNG, whose palette and indices it keeps.
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "gradient.png")
        gradient_png(png)
        indexed = os.path.join(scratch, "indexed.png")
        subprocess.run(["convert", png, "-colors", "16", "PNG8:" + indexed], check=True, timeout=60)
        for source, picture, kind in ((png, "gradient.bmp", "BMP3:"), (indexed, "indexed.gif", "GIF:")):
            path = os.path.join(scratch, picture)
            subprocess.run(["convert", source, kind + path], check=True, timeout=60)
            shows_named(args, expected_from_pixraw(args.pixraw, [], source, scratch), [path])


def case_refuses_bad_pictures_without_a_window(args, screen):
    with Session() as session, tempfile.TemporaryDirectory() as scratch:
        # xev reports every window made on the screen; the viewer of the built-in picture
        # shows that it is listening.
        events = open(os.path.join(scratch, "events"), "w+")
        session.start(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], env=session.env, stdout=events)
        def windows_made():
            return open(events.name).read().count("CreateNotify")

        for attempt in range(3):  # xev may not have been listening yet
            process, window, _ = show_picture(session, args.pixview, screen)
            press(session, window, "space")
            check_ended_well(process, "a key")
            time.sleep(0.3)
            if windows_made() > 0:
                break
        check(windows_made() > 0, "xev saw no window of pixview's")
        before = windows_made()
        for name, arguments, status, words in bad_pictures(scratch, args.raw):
            result = subprocess.run([args.pixview] + arguments, env=session.env, capture_output=True,
                                    stdin=subprocess.DEVNULL, timeout=20)
            lines = result.stderr.decode().splitlines()
            check(result.returncode == status, "%s: status %d, not %d; stderr %r"
                  % (name, result.returncode, status, result.stderr))
            check(len(lines) == 1 and lines[0].startswith("pixview: ") and all(w in lines[0] for w in words),
                  "%s: stderr was %r" % (name, result.stderr))
            check(result.stdout == b"", "%s: stdout was %r" % (name, result.stdout))
        time.sleep(0.2)
        check(windows_made() == before, "a window was made for a picture that was refused")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def arguments(parser):
    parser.add_argument("--pixview", required=True)
    parser.add_argument("--raw", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--screenshot")


if __name__ == "__main__":
    sys.exit(run_cases({name: (lambda args, f=f: f(args, expected_screen(args.raw))) for name, f in CASES.items()},
                       arguments))
