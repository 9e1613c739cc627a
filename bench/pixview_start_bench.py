#!/usr/bin/python3
"""How fast pixview's window shows the whole picture, beside feh, in one run.

Starts its own Xvfb (1280 x 1024, 24 bits, no window manager) and times, repeated and
interleaved, from just before exec to the moment the window holds the whole picture:
  pixview  showing its built-in picture (samples/peace.raw in a default build), or the HSI
           Raw picture named with --picture;
  feh      showing a PNG of the same size as pixview's window with the same content (the
           VGA screen at 4:3, scaled as pixview scales it), the yardstick: a plain image
           viewer on the same X server.
The window is read back with XGetImage: one row through the picture, fetched every half
millisecond, says when the frame has arrived, and the whole window, compared at the centre
of every scaled VGA pixel (as tests/pixview_window_test.py does), confirms it. Also counts
the shared libraries mapped into each program once its picture is shown (/proc/PID/maps),
and says when its window first became viewable. One untimed run of each comes first.

Runs with Debian's Python (python3-numpy), Xvfb and feh:

    bench/pixview_start_bench.py --pixview build/release/viewer/pixview [--repeat 11]
    bench/pixview_start_bench.py --pixview before=old/pixview --pixview after=build/release/viewer/pixview

A --pixview value may be LABEL=COMMAND, the command split as a shell would (`env VAR=1
path` runs it with VAR set); several are timed side by side.
"""
import argparse
import ctypes
import os
import re
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from screen_support import LOGICAL_H, SCREEN_H, SCREEN_W, Session, expected_screen  # noqa: E402

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "peace.raw")
POLL_SECONDS = 0.0005
TIMEOUT_SECONDS = 10


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class Screen:
    """The X server's top-level windows and their pixels, read with Xlib itself."""

    def __init__(self, display_name):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        # A window may go away between two requests: its errors only make the call fail.
        self.ignore_errors = ERROR_HANDLER(lambda display, error: 0)
        x.XSetErrorHandler(self.ignore_errors)
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            sys.exit("cannot open the display %s" % display_name)
        self.root = x.XDefaultRootWindow(self.display)

    def windows(self):
        root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), \
            ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found[::-1]  # the top of the stack first

    def size(self, window):
        root, x, y, width, height, border, depth = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(),
                                                    ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(),
                                                    ctypes.c_uint())
        if not self.x.XGetGeometry(self.display, window, *(ctypes.byref(v) for v in
                                                           (root, x, y, width, height, border, depth))):
            return None
        return width.value, height.value

    def pixels(self, window, left, top, width, height):
        """The area's colours as a (height, width, 3) array, or None while it is not viewable."""
        image = self.x.XGetImage(self.display, window, left, top, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                sys.exit("expected a 32-bit screen, got %d bits a pixel" % info.bits_per_pixel)
            raw = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            values = numpy.frombuffer(raw, dtype="<u4" if info.byte_order == 0 else ">u4")
            values = values.reshape(info.height, info.bytes_per_line // 4)[:, :info.width]
            masks = (info.red_mask, info.green_mask, info.blue_mask)
            return numpy.stack([(values >> ((m & -m).bit_length() - 1)) & 0xFF for m in masks], axis=-1)
        finally:
            self.x.XFree(info.data)
            self.x.XFree(image)


class Frame:
    """What a window of a given size shows when it holds the whole picture: the 4:3 screen at
    the largest whole-number scale that fits, centred, black around it."""

    def __init__(self, screen, width, height):
        self.width, self.height = width, height
        scale = min(width // SCREEN_W, height // LOGICAL_H)
        if scale < 1:
            sys.exit("the window is %d x %d, smaller than the screen" % (width, height))
        left, top = (width - SCREEN_W * scale) // 2, (height - LOGICAL_H * scale) // 2
        self.screen = numpy.array(screen, dtype=numpy.int64)  # (200, 320, 3)
        self.xs = numpy.array([left + int((x + 0.5) * scale) for x in range(SCREEN_W)])
        self.ys = numpy.array([top + int((y + 0.5) * LOGICAL_H * scale / SCREEN_H) for y in range(SCREEN_H)])
        # The whole window, for feh: each window pixel the screen pixel it falls in.
        image = numpy.zeros((height, width, 3), dtype=numpy.uint8)
        rows = [(y - top) * SCREEN_H // (LOGICAL_H * scale) for y in range(top, top + LOGICAL_H * scale)]
        columns = [(x - left) // scale for x in range(left, left + SCREEN_W * scale)]
        image[top:top + LOGICAL_H * scale, left:left + SCREEN_W * scale] = self.screen[rows][:, columns]
        self.image = image
        # The probe: the screen row that differs most from black, so that an empty or black
        # window never passes for the picture.
        self.probe_row = int(numpy.argmax((self.screen != 0).any(axis=-1).sum(axis=1)))

    def probe_matches(self, row):
        return numpy.array_equal(row[0, self.xs], self.screen[self.probe_row])

    def matches(self, window_pixels):
        if window_pixels.shape[:2] != (self.height, self.width):
            return False
        return numpy.array_equal(window_pixels[self.ys][:, self.xs], self.screen) and \
            numpy.array_equal(window_pixels[self.ys], self.image[self.ys])

    def write_png(self, path):
        rows = b"".join(b"\0" + row.tobytes() for row in self.image)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" +
                      chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def shared_libraries(pid):
    names = set()
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            path = line.split(maxsplit=5)[5].strip() if len(line.split(maxsplit=5)) == 6 else ""
            if re.search(r"\.so(\.[0-9.]+)?$", path):
                names.add(path)
    return len(names)


def run_once(screen, session, command, frame=None):
    """(seconds to a viewable window, seconds to the whole picture, shared libraries, the
    window's size) of one run, ended once the picture is there. With no frame, the first
    viewable window of at least the screen's size is taken as the picture (to learn its size)."""
    started = time.perf_counter()
    process = subprocess.Popen(command, env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        viewable = None
        while True:
            now = time.perf_counter()
            if now - started > TIMEOUT_SECONDS:
                sys.exit("%s: no picture within %d s" % (" ".join(command), TIMEOUT_SECONDS))
            if process.poll() is not None:
                sys.exit("%s ended early: %s" % (" ".join(command), process.stderr.read().decode()))
            for window in screen.windows():
                size = screen.size(window)
                if size is None or size[0] < SCREEN_W or size[1] < LOGICAL_H:
                    continue
                if frame is None:
                    if screen.pixels(window, 0, 0, 1, 1) is None:
                        continue
                    return now - started, now - started, shared_libraries(process.pid), size
                probe_y = int(frame.ys[frame.probe_row])
                row = screen.pixels(window, 0, probe_y, size[0], 1) if size == (frame.width, frame.height) else None
                if row is None:
                    continue
                if viewable is None:
                    viewable = now - started
                if frame.probe_matches(row):
                    whole = screen.pixels(window, 0, 0, size[0], size[1])
                    if whole is not None and frame.matches(whole):
                        return viewable, now - started, shared_libraries(process.pid), size
            time.sleep(POLL_SECONDS)
    finally:
        process.terminate()
        process.wait()
        deadline = time.monotonic() + 5
        while screen.windows() and time.monotonic() < deadline:  # its windows go with its connection
            time.sleep(0.005)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pixview", action="append", required=True, metavar="[LABEL=]COMMAND",
                        help="a pixview to time; may be given several times")
    parser.add_argument("--picture", help="an HSI Raw picture named on pixview's command line "
                                          "(default: the built-in one, samples/peace.raw)")
    parser.add_argument("--feh", default="feh")
    parser.add_argument("--repeat", type=int, default=11)
    args = parser.parse_args()
    if shutil.which(args.feh) is None:
        sys.exit("%s not found (Debian: feh)" % args.feh)

    viewers = []
    for value in args.pixview:
        label, command = value.split("=", 1) if re.match(r"^[\w.+-]+=", value) else ("pixview", value)
        command = shlex.split(command) + ([args.picture] if args.picture else [])
        viewers.append((label, command))
    if len({label for label, _ in viewers}) != len(viewers):
        sys.exit("give each pixview a label of its own: --pixview LABEL=COMMAND")
    screen_colours = expected_screen(args.picture or SAMPLE)

    with Session() as session, tempfile.TemporaryDirectory() as scratch:
        screen = Screen(session.env["DISPLAY"])
        _, _, _, size = run_once(screen, session, viewers[0][1])
        frame = Frame(screen_colours, *size)
        png = os.path.join(scratch, "screen.png")
        frame.write_png(png)
        programs = viewers + [("feh", [args.feh, "--no-menus", png])]
        for _, command in programs:  # untimed: the files in the page cache, the server warm
            run_once(screen, session, command, frame)
        results = {label: [] for label, _ in programs}
        for _ in range(args.repeat):
            for label, command in programs:
                results[label].append(run_once(screen, session, command, frame))
                sys.stdout.flush()

    print("window %d x %d, medians of %d runs each, interleaved (min and max of the picture times beside)"
          % (size[0], size[1], args.repeat))
    print("%-12s %10s %11s %8s %8s %10s" % ("program", "window ms", "picture ms", "min ms", "max ms", "libraries"))
    for label, _ in programs:
        runs = results[label]
        pictures = [r[1] * 1e3 for r in runs]
        print("%-12s %10.1f %11.1f %8.1f %8.1f %10d" % (
            label, statistics.median(r[0] * 1e3 for r in runs), statistics.median(pictures), min(pictures),
            max(pictures), statistics.median(r[2] for r in runs)))


if __name__ == "__main__":
    main()
