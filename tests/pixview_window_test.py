#!/usr/bin/env python3
"""pixview in a real X server, as a person would use it.

Starts Xvfb, runs pixview, takes screenshots of its window with xwd and compares every
pixel of the 320 x 200 screen (sampled at the centre of each scaled pixel) with the picture
it was built with; then ends it the ways a person would.

    pixview_window_test.py --pixview PATH --raw PICTURE.raw --case NAME [--screenshot OUT.xwd]
"""
import argparse
import os
import signal
import struct
import subprocess
import sys
import time

SCREEN_W, SCREEN_H = 320, 200
LOGICAL_H = 240
BLACK = (0, 0, 0)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------- the picture and screen

def read_raw(path):
    data = open(path, "rb").read()
    width, height, colours = struct.unpack(">hhh", data[8:14])
    palette_end = 32 + colours * 3
    palette = [tuple(b >> 2 for b in data[32 + i * 3:35 + i * 3]) for i in range(colours)]
    pixels = data[palette_end:palette_end + width * height]
    return width, height, palette, pixels


def to_8bit(v):
    return (v << 2) | (v >> 4)


def expected_screen(raw_path):
    """The 320 x 200 colours a VGA screen shows: the picture centred, index 0 elsewhere."""
    width, height, palette, pixels = read_raw(raw_path)
    colour = [tuple(to_8bit(v) for v in entry) for entry in palette]
    left, top = (SCREEN_W - width) // 2, (SCREEN_H - height) // 2
    screen = [[colour[0]] * SCREEN_W for _ in range(SCREEN_H)]
    for y in range(height):
        for x in range(width):
            screen[top + y][left + x] = colour[pixels[y * width + x]]
    return screen


def read_xwd(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24/32-bit TrueColor XWD dump."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    check(bits_per_pixel == 32, "expected a 32-bit screenshot, got %d bits" % bits_per_pixel)
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]

    def pixel(x, y):
        (value,) = struct.unpack_from(order + "I", data, start + y * bytes_per_line + x * 4)
        return tuple((value >> s) & 0xFF for s in shifts)

    return width, height, pixel


def compare_window(shot, screen):
    """Mismatches between a window screenshot and the expected screen, or None."""
    width, height, pixel = read_xwd(shot)
    # The 4:3 screen at a whole-number scale, centred, with black bars where the window's
    # shape differs.
    scale = min(width // SCREEN_W, height // LOGICAL_H)
    if scale < 1:
        return "window is %d x %d, smaller than the screen" % (width, height)
    left = (width - SCREEN_W * scale) // 2
    top = (height - LOGICAL_H * scale) // 2
    for corner in ((0, 0), (width - 1, height - 1)):
        if pixel(*corner) != BLACK:
            return "window corner %s is %s, not black" % (corner, pixel(*corner))
    wrong = []
    for y in range(SCREEN_H):
        # Each screen row is 1.2 times as tall as a column is wide.
        wy = top + int((y + 0.5) * LOGICAL_H * scale / SCREEN_H)
        for x in range(SCREEN_W):
            got = pixel(left + int((x + 0.5) * scale), wy)
            if got != screen[y][x]:
                wrong.append((x, y, got, screen[y][x]))
    if wrong:
        return "%d of 64000 pixels differ, first at %s" % (len(wrong), wrong[0])
    return None


# ---------------------------------------------------------------- processes

class Session:
    """An X server and the processes started on it, all ended on every way out."""

    def __init__(self):
        self.processes = []
        read_end, write_end = os.pipe()
        self.xvfb = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                "-noreset", "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), "Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.strip().decode())
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("SDL_VIDEODRIVER", None)

    def start(self, command, **options):
        options.setdefault("stdout", subprocess.DEVNULL)
        options.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, **options)
        self.processes.append(process)
        return process

    def run(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, timeout=20)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def wait_for_exit(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        raise Failure("pixview still running %s s later" % seconds)


def show_picture(session, pixview, screen, screenshot_path=None):
    """Starts pixview and waits until its window shows the whole expected screen.
    Returns (process, window id, seconds from launch to picture)."""
    launched = time.monotonic()
    process = session.start([pixview], env=session.env, stderr=subprocess.PIPE)
    problem = "no window"
    while time.monotonic() - launched < 15:
        if process.poll() is not None:
            raise Failure("pixview ended early: %s" % process.stderr.read().decode())
        # SDL may replace its window while starting up: look for it anew each time.
        found = session.run("xdotool", "search", "--name", "^pixview$").stdout.split()
        for window in reversed(found):
            shot = session.run("xwd", "-silent", "-id", window.decode())
            if shot.returncode != 0:
                continue
            problem = compare_window(shot.stdout, screen)
            if problem is None:
                if screenshot_path:
                    open(screenshot_path, "wb").write(shot.stdout)
                return process, window.decode(), time.monotonic() - launched
        time.sleep(0.05)
    raise Failure("the picture did not appear: %s" % problem)


def press(session, window, key):
    session.run("xdotool", "windowfocus", "--sync", window)
    session.run("xdotool", "key", key)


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
        check(wait_for_exit(process, 5) == 0, "non-zero status after an arrow key")


def case_ctrl_c_ends(args, screen):
    with Session() as session:
        process, window, _ = show_picture(session, args.pixview, screen)
        press(session, window, "ctrl+c")
        check(wait_for_exit(process, 5) == 0, "non-zero status after Ctrl+C")


def case_sigterm_ends(args, screen):
    with Session() as session:
        process, _, _ = show_picture(session, args.pixview, screen)
        process.send_signal(signal.SIGTERM)
        check(wait_for_exit(process, 5) == 0, "non-zero status after SIGTERM")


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
        check(wait_for_exit(process, 5) == 0, "non-zero status after closing the window")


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


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pixview", required=True)
    parser.add_argument("--raw", required=True)
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    try:
        CASES[args.case](args, expected_screen(args.raw))
    except Failure as failure:
        print("FAIL %s: %s" % (args.case, failure))
        return 1
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
