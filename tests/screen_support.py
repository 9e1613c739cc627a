"""What the screen tests share: how a failure is reported, their command line and table of
cases, the expected VGA screen of an HSI Raw picture, XWD screenshots, and an Xvfb server
whose processes are all ended on every way out."""
import argparse
import functools
import os
import struct
import subprocess
import sys
import time
import zlib

SCREEN_W, SCREEN_H = 320, 200
LOGICAL_H = 240
BLACK = (0, 0, 0)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, seconds, what):
    """condition()'s first true value within `seconds`; a Failure naming `what` after that."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("%s within %s s" % (what, seconds))


# ---------------------------------------------------------------- the command line

def run_cases(cases, add_arguments):
    """The command line of a script with a table of cases, {name: function(args)}:
    `--list-cases` prints the names, one a line (CMake makes a test of each), and
    `--case NAME` runs one. Prints "ok NAME" or "FAIL NAME: why"; returns the exit status."""
    if "--list-cases" in sys.argv[1:]:
        print("\n".join(cases))
        return 0
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    parser.add_argument("--case", choices=list(cases), required=True)
    args = parser.parse_args()
    return _report(args.case, lambda: cases[args.case](args))


def run_test(test, add_arguments):
    """The command line of a script that is one test, test(args)."""
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    args = parser.parse_args()
    return _report("", lambda: test(args))


def _report(name, test):
    label = " " + name if name else ""
    try:
        test()
    except Failure as failure:
        print("FAIL%s: %s" % (label, failure))
        return 1
    print("ok" + label)
    return 0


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


def _centred(length, screen_length):
    """(first screen position, first picture position, length shown) on one axis."""
    if length <= screen_length:
        return (screen_length - length) // 2, 0, length
    return 0, (length - screen_length) // 2, screen_length


def expected_screen(raw_path):
    """The 320 x 200 colours a VGA screen shows: the picture centred (the middle of a larger
    one), index 0 elsewhere; registers past the palette's 256th are not loaded."""
    width, height, palette, pixels = read_raw(raw_path)
    colour = [tuple(to_8bit(v) for v in entry) for entry in palette[:256]]
    left, first_x, shown_w = _centred(width, SCREEN_W)
    top, first_y, shown_h = _centred(height, SCREEN_H)
    screen = [[colour[0]] * SCREEN_W for _ in range(SCREEN_H)]
    for y in range(shown_h):
        row = (first_y + y) * width + first_x
        for x in range(shown_w):
            screen[top + y][left + x] = colour[pixels[row + x]]
    return screen


# ---------------------------------------------------------------- xterm's 256 colours

XTERM_CUBE_LEVELS = (0, 95, 135, 175, 215, 255)


def xterm_rgb(index):
    """The colour xterm gives index 16 to 255: the 6 x 6 x 6 cube, then 24 greys (0 to 15
    are each terminal's theme)."""
    check(16 <= index <= 255, "xterm colour %d is not of the cube or the grey ramp" % index)
    if index >= 232:
        return (8 + 10 * (index - 232),) * 3
    cube = index - 16
    return tuple(XTERM_CUBE_LEVELS[v] for v in (cube // 36, cube // 6 % 6, cube % 6))


def oklab(rgb):
    """An sRGB colour in OKLab (Bjorn Ottosson's), as (L, a, b)."""
    def linear(level):
        v = level / 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(v) for v in rgb)
    l = (0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b) ** (1 / 3)
    m = (0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b) ** (1 / 3)
    s = (0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b) ** (1 / 3)
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


@functools.lru_cache(maxsize=None)
def _xterm_oklab():
    return {i: oklab(xterm_rgb(i)) for i in range(16, 256)}


def nearest_xterm(rgb):
    """The xterm colours (16 to 255) nearest to `rgb` in OKLab: the nearest, with any other
    within rounding of it."""
    colour = oklab(rgb)
    distances = {i: sum((x - y) ** 2 for x, y in zip(colour, xterm)) for i, xterm in _xterm_oklab().items()}
    best = min(distances.values())
    return {i for i, d in distances.items() if d <= best + 1e-9}



def read_pictures(pairs):
    """{name: (width, height, palette, pixels)} of NAME=PICTURE.raw pairs."""
    pictures = {}
    for pair in pairs:
        name, _, path = pair.partition("=")
        check(name and path, "a picture is NAME=PICTURE.raw, not %r" % pair)
        pictures[name] = read_raw(path)
    return pictures


def drawn_screens(descriptions, pictures):
    """What a program that draws named pictures (tests/dos_game) shows, screen by screen:
    for each description, the 64,000 indices of display memory and the 768 DAC values (None
    where no palette was loaded) once its items have been done in order, each over what the
    ones before left:
        palette=NAME    the picture's first 256 colours into the DAC from register 0
        clear=INDEX     every pixel to INDEX
        NAME@X,Y        the picture with its top-left pixel at (X, Y), clipped to the screen
        NAME@X,Y/KEY    the same, its pixels of index KEY left out
        NAME[FX,FY,W,H]@X,Y(/KEY)  the picture's pixel (FX + i, FY + j) at (X + i, Y + j) for
                        0 <= i < W, 0 <= j < H, where both lie on the picture and the screen
    """
    display = bytearray(SCREEN_W * SCREEN_H)
    dac = [None] * 768
    screens = []
    for description in descriptions:
        for item in description.split():
            if item.startswith("palette="):
                for i, entry in enumerate(pictures[item[len("palette="):]][2][:256]):
                    dac[i * 3:i * 3 + 3] = entry
            elif item.startswith("clear="):
                display[:] = bytes([int(item[len("clear="):])]) * len(display)
            else:
                name, _, place = item.partition("@")
                position, _, key = place.partition("/")
                x, y = (int(v) for v in position.split(","))
                key = int(key) if key else None
                name, _, part = name.partition("[")
                width, height, _, pixels = pictures[name]
                from_x, from_y, part_w, part_h = (int(v) for v in part.rstrip("]").split(",")) if part else (
                    0, 0, width, height)
                first_i, end_i = max(0, -x, -from_x), min(part_w, SCREEN_W - x, width - from_x)
                for j in range(max(0, -y, -from_y), min(part_h, SCREEN_H - y, height - from_y)):
                    source = (from_y + j) * width + from_x
                    target = (y + j) * SCREEN_W + x
                    if key is None and first_i < end_i:
                        display[target + first_i:target + end_i] = pixels[source + first_i:source + end_i]
                        continue
                    for i in range(first_i, end_i):
                        value = pixels[source + i]
                        if value != key:
                            display[target + i] = value
        screens.append((bytes(display), list(dac)))
    return screens


def colours_of(display, dac):
    """The screen of display memory in the DAC's colours, as expected_screen gives it."""
    screen = []
    for y in range(SCREEN_H):
        row = []
        for index in display[y * SCREEN_W:(y + 1) * SCREEN_W]:
            entry = dac[index * 3:index * 3 + 3]
            check(None not in entry, "the screen shows register %d, which no palette loaded" % index)
            row.append(tuple(to_8bit(v) for v in entry))
        screen.append(row)
    return screen


def write_png(path, width, height, pixel):
    """An 8-bit RGB PNG whose pixel(x, y) is (r, g, b)."""
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def gradient_png(path):
    """A 200 x 150 picture of thousands of colours, which --colors 16 must reduce."""
    write_png(path, 200, 150, lambda x, y: (x * 255 // 199, y * 255 // 149, (x + y) * 255 // 348))


def expected_from_pixraw(pixraw, options, png, scratch):
    """The screen of what the built pixraw writes for `png` with `options`."""
    raw = os.path.join(scratch, "expected.raw")
    result = subprocess.run([pixraw] + options + [png, raw], capture_output=True, timeout=60)
    check(result.returncode == 0, "pixraw %s failed: %r" % (" ".join(options), result.stderr))
    return expected_screen(raw)


def bad_pictures(scratch, sample_raw):
    """Pictures and command lines pixview must refuse: (name, arguments, status, words its
    one line holds)."""
    data = open(sample_raw, "rb").read()
    short = os.path.join(scratch, "short.raw")
    open(short, "wb").write(data[:-1])  # one pixel missing
    text = os.path.join(scratch, "notes.txt")
    open(text, "w").write("not a picture\n")
    no_colours = os.path.join(scratch, "no_colours.raw")
    open(no_colours, "wb").write(data[:12] + b"\0\0" + data[14:])
    good_png = os.path.join(scratch, "good.png")
    gradient_png(good_png)
    damaged = os.path.join(scratch, "damaged.png")
    open(damaged, "wb").write(open(good_png, "rb").read()[:60])
    missing = os.path.join(scratch, "missing.png")
    return [
        ("missing", [missing], 2, [missing, "No such file"]),
        ("folder", [scratch], 2, [scratch, "folder"]),
        ("shorter_than_its_header", [short], 3, [short, "shorter than its header"]),
        ("no_colours", [no_colours], 3, [no_colours, "0 colours"]),
        ("not_a_picture", [text], 3, [text, "not a picture pixview shows"]),
        ("damaged_png", [damaged], 3, [damaged]),
        ("palette_file_missing", ["--palette", missing, good_png], 2, [missing]),
        ("options_for_hsi_raw", ["--colors", "16", sample_raw], 1, [sample_raw, "HSI Raw"]),
        ("unknown_option", ["--colours", "16", sample_raw], 1, ["--colours", "pixview(1)"]),
        ("two_pictures", [sample_raw, sample_raw], 1, ["usage: pixview"]),
    ]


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


def window_screen(shot):
    """(the 320 x 200 screen a window screenshot shows, [row][column] of (r, g, b), None),
    or (None, why not)."""
    try:
        width, height, pixel = read_xwd(shot)
    except Failure as failure:  # a window caught while it is being set up: not yet
        return None, str(failure)
    # The 4:3 screen at a whole-number scale, centred, with black bars where the window's
    # shape differs.
    scale = min(width // SCREEN_W, height // LOGICAL_H)
    if scale < 1:
        return None, "window is %d x %d, smaller than the screen" % (width, height)
    left = (width - SCREEN_W * scale) // 2
    top = (height - LOGICAL_H * scale) // 2
    # The bars, where the window has any, are black whatever the screen's colour 0.
    for corner in ((0, 0), (width - 1, height - 1)) if left > 0 or top > 0 else ():
        if pixel(*corner) != BLACK:
            return None, "window corner %s is %s, not black" % (corner, pixel(*corner))
    # Each screen row is 1.2 times as tall as a column is wide.
    rows = [top + int((y + 0.5) * LOGICAL_H * scale / SCREEN_H) for y in range(SCREEN_H)]
    columns = [left + int((x + 0.5) * scale) for x in range(SCREEN_W)]
    return [[pixel(wx, wy) for wx in columns] for wy in rows], None


def differences(shown, screen):
    """Mismatches between two screens of [row][column] colours, or None."""
    wrong = [(x, y, shown[y][x], screen[y][x])
             for y in range(SCREEN_H) for x in range(SCREEN_W) if shown[y][x] != screen[y][x]]
    if wrong:
        return "%d of 64000 pixels differ, first at %s" % (len(wrong), wrong[0])
    return None


def compare_window(shot, screen):
    """Mismatches between a window screenshot and the expected screen, or None."""
    shown, problem = window_screen(shot)
    return problem if shown is None else differences(shown, screen)


def window_showing(session, found, screen, screenshot_path=None):
    """Of the windows `found` (xdotool search's output; SDL may replace its window while it
    starts up, so the newest is tried first), the id of the one whose screenshot shows the
    whole expected screen, saved to `screenshot_path` where given; else (None, why not)."""
    problem = "no window"
    for window in reversed(found.split()):
        shot = session.run("xwd", "-silent", "-id", window.decode())
        if shot.returncode != 0:
            continue
        problem = compare_window(shot.stdout, screen)
        if problem is None:
            if screenshot_path:
                open(screenshot_path, "wb").write(shot.stdout)
            return window.decode(), None
    return None, problem


def frame_screen(shot):
    """(the screen an unscaled 320 x 200 screenshot shows, as window_screen gives it, None),
    or (None, why not)."""
    try:
        width, height, pixel = read_xwd(shot)
    except Failure as failure:  # a window caught while it is being set up: not yet
        return None, str(failure)
    if (width, height) != (SCREEN_W, SCREEN_H):
        return None, "frame is %d x %d" % (width, height)
    return [[pixel(x, y) for x in range(SCREEN_W)] for y in range(SCREEN_H)], None


def compare_frame(shot, screen):
    """Mismatches between an unscaled 320 x 200 screenshot and the expected screen, or None."""
    shown, problem = frame_screen(shot)
    return problem if shown is None else differences(shown, screen)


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
