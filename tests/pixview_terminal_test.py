#!/usr/bin/env python3
"""pixview in a terminal, where no display is available, as a person would see it.

Runs pixview in a tmux pane with no DISPLAY, reads the pane with its colours (capture-pane
-e), checks the cells at the picture's centre and in the background, presses a key and checks
that pixview ended and left the pane as it was: main screen, cursor shown, the user's text
back.

    pixview_terminal_test.py --pixview PATH --case NAME
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

UPPER_HALF_BLOCK = "\u2580"
YELLOW, BLACK = (255, 255, 0), (0, 0, 0)
XTERM_YELLOW, XTERM_BLACK = 226, 16
COLUMNS, ROWS = 120, 40
MARKER = "the-user-was-here"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Pane:
    """A tmux server of the test's own, with one pane running a shell command."""

    def __init__(self, command, scratch):
        self.socket = os.path.join(scratch, "tmux.socket")
        self.status_file = os.path.join(scratch, "status")
        self.tmux("new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS),
                  "sh -c 'echo %s; %s; echo $? > %s; exec sleep 120'" % (MARKER, command, self.status_file))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              capture_output=True, text=True, timeout=20).stdout

    def cells(self):
        """Rows of (character, foreground, background) read from the pane."""
        return [parse_line(line) for line in self.tmux("capture-pane", "-p", "-e").split("\n")]

    def flag(self, name):
        return self.tmux("display", "-p", "#{%s}" % name).strip()

    def status_if_ended(self):
        """The command's exit status once it has ended, as (status,); None before."""
        try:
            return (int(open(self.status_file).read()),)
        except (OSError, ValueError):
            return None

    def close(self):
        self.tmux("kill-server")


def parse_line(line):
    cells = []
    foreground = background = None
    for match in re.finditer(r"\x1b\[([0-9;:]*)m|(.)", line):
        if match.group(2) is not None:
            cells.append((match.group(2), foreground, background))
            continue
        codes = [int(c) if c else 0 for c in re.split("[;:]", match.group(1))]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code in (38, 48) and i + 1 < len(codes) and codes[i + 1] == 2:
                colour, i = tuple(codes[i + 2:i + 5]), i + 5
            elif code in (38, 48) and i + 1 < len(codes) and codes[i + 1] == 5:
                colour, i = codes[i + 2], i + 3
            else:
                if code == 0:
                    foreground = background = None
                elif code == 39:
                    foreground = None
                elif code == 49:
                    background = None
                i += 1
                continue
            if code == 38:
                foreground = colour
            else:
                background = colour
    return cells


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("%s within %s s" % (what, seconds))


def picture_cells(pane):
    """The cells drawn with the half block, once the picture is up."""
    def drawn():
        rows = pane.cells()
        blocks = [(r, c) for r, row in enumerate(rows) for c, cell in enumerate(row) if cell[0] == UPPER_HALF_BLOCK]
        return (rows, blocks) if len(blocks) > 100 else None
    return wait_for(drawn, 10, "no picture in the pane")


def check_picture(pane, foreground, background):
    rows, blocks = picture_cells(pane)
    top, bottom = min(r for r, _ in blocks), max(r for r, _ in blocks)
    left, right = min(c for _, c in blocks), max(c for _, c in blocks)
    height, width = bottom - top + 1, right - left + 1
    # 4:3 with cells twice as tall as wide: 8 columns for every 3 rows, filling the pane.
    check(height == ROWS and abs(width - ROWS * 8 / 3) <= 1, "picture is %d x %d cells" % (width, height))
    check(abs((left + right) / 2 - (COLUMNS - 1) / 2) <= 1, "picture not centred: columns %d to %d" % (left, right))
    centre = rows[(top + bottom) // 2][(left + right) // 2]
    check(centre[1:] == (foreground, foreground), "centre cell is %s, not the symbol's colour" % (centre[1:],))
    corner = rows[top + 1][left + 1]
    check(corner[1:] == (background, background), "background cell is %s" % (corner[1:],))


def check_restored(pane):
    status = wait_for(pane.status_if_ended, 5, "pixview did not end")
    check(pane.flag("alternate_on") == "0", "the pane is still on the alternate screen")
    check(pane.flag("cursor_flag") == "1", "the cursor is still hidden")
    text = pane.tmux("capture-pane", "-p", "-e")
    check(MARKER in text, "the user's screen was not restored")
    check(UPPER_HALF_BLOCK not in text, "the picture is still on the screen")
    return status[0]


def run_case(args, scratch):
    name = args.case
    colour_term = "COLORTERM=truecolor" if name != "xterm_256_colours" else "COLORTERM="
    pane = Pane("env -u DISPLAY -u WAYLAND_DISPLAY %s %s" % (colour_term, args.pixview), scratch)
    try:
        if name == "xterm_256_colours":
            check_picture(pane, XTERM_YELLOW, XTERM_BLACK)
        else:
            check_picture(pane, YELLOW, BLACK)

        if name in ("key_ends", "xterm_256_colours"):
            pane.tmux("send-keys", "x")
            check(check_restored(pane) == 0, "non-zero status after a key")
        elif name == "arrow_key_ends":
            pane.tmux("send-keys", "Up")
            check(check_restored(pane) == 0, "non-zero status after an arrow key")
        elif name == "escape_ends":
            pane.tmux("send-keys", "Escape")
            check(check_restored(pane) == 0, "non-zero status after Escape")
        elif name == "ctrl_c_ends":
            pane.tmux("send-keys", "C-c")
            check(check_restored(pane) == 0, "non-zero status after Ctrl+C")
        elif name == "sigterm_restores":
            # Only this pane's pixview: the shell's child.
            shell = pane.tmux("display", "-p", "#{pane_pid}").strip()
            subprocess.run(["pkill", "-TERM", "-P", shell, "-x", "pixview"], timeout=10)
            check_restored(pane)
        elif name == "resize_redraws":
            pane.tmux("resize-window", "-x", str(COLUMNS), "-y", str(ROWS // 2))
            def redrawn():
                rows = pane.cells()
                return sum(1 for row in rows for cell in row if cell[0] == UPPER_HALF_BLOCK) == (ROWS // 2) * round(ROWS // 2 * 8 / 3)
            wait_for(redrawn, 5, "no redraw at the new size")
            pane.tmux("send-keys", "x")
            check_restored(pane)
    finally:
        pane.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pixview", required=True)
    parser.add_argument("--case", required=True, choices=["key_ends", "arrow_key_ends", "escape_ends", "ctrl_c_ends",
                                                          "sigterm_restores", "xterm_256_colours", "resize_redraws"])
    args = parser.parse_args()
    args.pixview = os.path.abspath(args.pixview)
    with tempfile.TemporaryDirectory() as scratch:
        try:
            run_case(args, scratch)
        except Failure as failure:
            print("FAIL %s: %s" % (args.case, failure))
            return 1
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
