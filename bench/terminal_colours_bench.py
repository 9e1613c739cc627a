#!/usr/bin/python3
"""How close pixview's terminal picture comes to the VGA screen, in true colour and in xterm's
256 colours, in one run.

Makes a few photos from pictures that Debian packages ship (scikit-image's bundled photos,
ImageMagick's built-in rose), each fitted into 320 x 200 and converted by pixraw to 256
colours. Runs each pixview named with --pixview on every picture in a 400 x 150 tmux pane,
where the screen takes 320 x 120 cells, one column a pixel: once with COLORTERM=truecolor and
once without it (xterm's 256 colours, tmux's default). Reads the pane back with its colours
(capture-pane -e) and compares every half cell with the pixel the frame samples for it (the
one under its centre), as the DAC shows it. Prints, per picture and over all of them, the
mean CIEDE2000 difference (scikit-image's; about 1 is the smallest a person notices side by
side), its 95th percentile, the mean CIE76 difference (plain distance in CIELAB) and the
PSNR, then the median CPU time (user + system) of a run: start, the whole frame, a key.

Runs with Debian's Python (python3-numpy, python3-skimage), ImageMagick and tmux:

    bench/terminal_colours_bench.py --pixraw build/release/importer/pixraw \\
        --pixview build/release/viewer/pixview [--repeat 3]
    bench/terminal_colours_bench.py --pixraw build/release/importer/pixraw \\
        --pixview before=old/pixview --pixview after=build/release/viewer/pixview

A --pixview value may be LABEL=PATH; several are measured side by side.
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

import numpy
import skimage
from skimage import color

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pixview_terminal_test import UPPER_HALF_BLOCK, Pane  # noqa: E402
from screen_support import expected_screen, wait_for, xterm_rgb  # noqa: E402

DATA = os.path.join(os.path.dirname(skimage.__file__), "data")
PICTURES = [
    ("astronaut", DATA + "/astronaut.png"),  # skin, hair, an orange suit, greys
    ("chelsea", DATA + "/chelsea.png"),      # a tabby cat's browns
    ("coffee", DATA + "/coffee.png"),        # wood, red china
    ("motorcycle", DATA + "/motorcycle_left.png"),
    ("rocket", DATA + "/rocket.jpg"),        # sky, dusk
    ("ihc", DATA + "/ihc.png"),              # stained tissue: pale pinks and browns
    ("rose", "rose:"),
]
COLUMNS, ROWS = 400, 150  # the screen is 320 x 120 cells, one column a pixel
SHOWN_ROWS = 120
LEFT, TOP = (COLUMNS - 320) // 2, (ROWS - SHOWN_ROWS) // 2
MODES = [("true colour", "truecolor"), ("256 colours", "")]

# Runs pixview and writes the CPU time it took (user + system, in seconds) to a file.
TIMER = """import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
open(sys.argv[1], "w").write("%f" % (usage.ru_utime + usage.ru_stime))
sys.exit(os.waitstatus_to_exitcode(status))
"""


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def sampled_screen(raw):
    """The colour the frame samples for every half cell of the 320 x 120 cells, as (240, 320, 3)."""
    screen = numpy.array(expected_screen(raw), float)
    rows = [(2 * half_row + 1) * 200 // (4 * SHOWN_ROWS) for half_row in range(2 * SHOWN_ROWS)]
    return screen[rows]


def as_rgb(value):
    return value if isinstance(value, tuple) else xterm_rgb(value)


def shown_cells(pixview, colour_term, raw, scratch):
    """(the colours of the half cells as the pane shows them, as sampled_screen, CPU seconds)."""
    timer, usage = os.path.join(scratch, "timer.py"), os.path.join(scratch, "usage")
    with open(timer, "w") as out:
        out.write(TIMER)
    pane = Pane("env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=%s %s %s %s %s %s"
                % (colour_term, sys.executable, timer, usage, pixview, raw), scratch, COLUMNS, ROWS)
    try:
        def whole_frame():
            cells = pane.cells()
            frame = [row[LEFT:LEFT + 320] for row in cells[TOP:TOP + SHOWN_ROWS]]
            if len(frame) < SHOWN_ROWS or any(len(row) < 320 or any(c[0] != UPPER_HALF_BLOCK for c in row)
                                              for row in frame):
                return None
            return frame
        # A frame caught while it is being written may hold the last one's cells: two alike.
        frame = wait_for(whole_frame, 20, "the whole frame")
        while True:
            again = wait_for(whole_frame, 20, "the whole frame")
            if again == frame:
                break
            frame = again
        pane.tmux("send-keys", "x")
        status = wait_for(pane.status_if_ended, 10, "pixview's end")[0]
        if status != 0:
            sys.exit("%s ended with status %d" % (pixview, status))
        seconds = float(open(usage).read())
    finally:
        pane.close()
    if any(c[1] is None or c[2] is None for row in frame for c in row):
        sys.exit("%s left some cells in the terminal's default colours" % pixview)
    half_cells = numpy.array([[[as_rgb(c[1]) for c in row], [as_rgb(c[2]) for c in row]] for row in frame], float)
    return half_cells.reshape(2 * SHOWN_ROWS, 320, 3), seconds


def scores(expected, shown):
    """(mean CIEDE2000, its 95th percentile, mean CIE76, PSNR dB, 99 where exact)."""
    lab_expected, lab_shown = color.rgb2lab(expected / 255), color.rgb2lab(shown / 255)
    de2000 = color.deltaE_ciede2000(lab_expected, lab_shown)
    de76 = color.deltaE_cie76(lab_expected, lab_shown)
    error = numpy.mean((expected - shown) ** 2)
    psnr = 99.0 if error == 0 else min(99.0, 10 * math.log10(255 ** 2 / error))
    return de2000.mean(), numpy.percentile(de2000, 95), de76.mean(), psnr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pixraw", required=True)
    parser.add_argument("--pixview", action="append", required=True, help="[LABEL=]PATH, once or more")
    parser.add_argument("--repeat", type=int, default=1, help="runs of each, for the CPU time")
    args = parser.parse_args()
    programs = []
    for value in args.pixview:
        label, path = value.split("=", 1) if re.match(r"^[\w.+-]+=", value) else ("pixview", value)
        programs.append((label, os.path.abspath(path)))
    columns = [(label, path, mode, colour_term) for label, path in programs for mode, colour_term in MODES]

    with tempfile.TemporaryDirectory(prefix="terminal-colours-bench-") as folder:
        results = {}   # (picture, column) -> scores
        seconds = {}   # column -> CPU seconds of every run
        for name, source in PICTURES:
            png, raw = os.path.join(folder, name + ".png"), os.path.join(folder, name + ".raw")
            run(["convert", source, "-resize", "320x200", png])
            run([args.pixraw, png, raw])
            expected = sampled_screen(raw)
            for _ in range(args.repeat):  # interleaved, so that a busy moment hits every column alike
                for i, (label, path, mode, colour_term) in enumerate(columns):
                    scratch = tempfile.mkdtemp(dir=folder)
                    shown, cpu = shown_cells(path, colour_term, raw, scratch)
                    results[name, i] = scores(expected, shown)
                    seconds.setdefault(i, []).append(cpu)

        titles = ["%s, %s" % (label, mode) if len(programs) > 1 else mode for label, _, mode, _ in columns]
        print("Per half cell against the VGA screen (320 x 120 cells): mean CIEDE2000 / its 95th percentile"
              " / mean CIE76 / PSNR dB\n")
        print("| picture |" + "".join(" %s |" % t for t in titles))
        print("|---|" + "---|" * len(columns))
        for name, _ in PICTURES:
            print("| %s |" % name + "".join(" %.2f / %.1f / %.2f / %.2f |" % results[name, i]
                                            for i in range(len(columns))))
        means = [[statistics.mean(results[name, i][k] for name, _ in PICTURES) for k in range(4)]
                 for i in range(len(columns))]
        print("| **mean of %d** |" % len(PICTURES) + "".join(" **%.2f / %.1f / %.2f / %.2f** |" % tuple(m)
                                                               for m in means))
        print("\nCPU time of a run (start, the whole frame, a key), median of %d runs:\n"
              % (len(PICTURES) * args.repeat))
        print("| " + " | ".join(titles) + " |")
        print("|" + "---|" * len(columns))
        print("| " + " | ".join("%.1f ms" % (1000 * statistics.median(seconds[i])) for i in range(len(columns)))
              + " |")


if __name__ == "__main__":
    main()
