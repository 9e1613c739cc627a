#!/usr/bin/env python3
"""pixview in a terminal, where no display is available, as a person would see it.

Runs pixview in a tmux pane with no DISPLAY, reads the pane with its colours (capture-pane
-e), checks the cells at the picture's centre and in the background, presses a key and checks
that pixview ended and left the pane as it was: main screen, cursor shown, the user's text
back. A picture named on the command line must fill the whole frame as the screen shows it,
and one that cannot be shown must be refused without touching the terminal.

    pixview_terminal_test.py --pixview PATH --raw SAMPLE.raw --picture OTHER.raw --pixraw PATH --case NAME
    pixview_terminal_test.py --list-cases
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

from screen_support import (Failure, bad_pictures, check, expected_from_pixraw, expected_screen, gradient_png,
                            nearest_xterm, run_cases, wait_for)

UPPER_HALF_BLOCK = "\u2580"
YELLOW, BLACK = (255, 255, 0), (0, 0, 0)
XTERM_YELLOW, XTERM_BLACK = 226, 16
COLUMNS, ROWS = 120, 40
MARKER = "the-user-was-here"


class Pane:
    """A tmux server of the test's own, with one pane running a shell command; the terminal's
    modes (stty -g) are noted before the command starts."""

    def __init__(self, command, scratch, columns=COLUMNS, rows=ROWS):
        self.socket = os.path.join(scratch, "tmux.socket")
        self.status_file = os.path.join(scratch, "status")
        self.modes_file = os.path.join(scratch, "modes")
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "sh -c 'echo %s; stty -g > %s; %s; echo $? > %s; exec sleep 120'"
                  % (MARKER, self.modes_file, command, self.status_file))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              capture_output=True, text=True, timeout=20).stdout

    def cells(self):
        """Rows of (character, foreground, background) read from the pane."""
        return [parse_line(line) for line in self.tmux("capture-pane", "-p", "-e").split("\n")]

    def flag(self, name):
        return self.tmux("display", "-p", "#{%s}" % name).strip()

    def check_modes(self, when):
        """The terminal's modes are what they were before the command started."""
        now = subprocess.run(["stty", "-F", self.flag("pane_tty"), "-g"], capture_output=True, text=True,
                             timeout=10).stdout.strip()
        before = open(self.modes_file).read().strip()
        check(now == before, "%s, the terminal's modes are %r, not the shell's %r" % (when, now, before))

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


def picture_cells(pane):
    """The cells drawn with the half block, once the picture is up."""
    def drawn():
        rows = pane.cells()
        blocks = [(r, c) for r, row in enumerate(rows) for c, cell in enumerate(row) if cell[0] == UPPER_HALF_BLOCK]
        # The whole picture: a frame may be caught while it is being drawn.
        return (rows, blocks) if len(blocks) >= ROWS * (ROWS * 8 // 3) else None
    return wait_for(drawn, 10, "no whole picture in the pane")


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
    pane.check_modes("ended")
    return status[0]


# ---------------------------------------------------------------- cases

def key_ends(key, what):
    def case(args, pane):
        pane.tmux("send-keys", key)
        status = check_restored(pane)
        check(status == 0, "status %d after %s; the pane shows %r" % (
            status, what, pane.tmux("capture-pane", "-p", "-J").strip()[-300:]))
    return case


def signal_restores(name):
    def case(args, pane):
        # Only this pane's pixview: the shell's child.
        shell = pane.tmux("display", "-p", "#{pane_pid}").strip()
        subprocess.run(["pkill", "-" + name, "-P", shell, "-x", os.path.basename(args.pixview)], timeout=10)
        status = check_restored(pane)
        check(status == 128 + getattr(signal, "SIG" + name), "status %d after SIG%s" % (status, name))
    return case


def resize_redraws(args, pane):
    pane.tmux("resize-window", "-x", str(COLUMNS), "-y", str(ROWS // 2))

    def redrawn():
        rows = pane.cells()
        drawn = sum(1 for row in rows for cell in row if cell[0] == UPPER_HALF_BLOCK)
        return drawn == (ROWS // 2) * round(ROWS // 2 * 8 / 3)
    wait_for(redrawn, 5, "no redraw at the new size")
    pane.tmux("send-keys", "x")
    check_restored(pane)


def refuses_a_dumb_terminal(args, scratch):
    pane = Pane("env -u DISPLAY -u WAYLAND_DISPLAY TERM=dumb %s" % args.pixview, scratch)
    try:
        status = wait_for(pane.status_if_ended, 5, "pixview did not end")[0]
        text = pane.tmux("capture-pane", "-p", "-J")
        check(status == 1, "status %d with TERM=dumb" % status)
        check("pixview: " in text and "cannot place the cursor" in text, "no one-line reason: %r" % text)
        check(pane.flag("alternate_on") == "0" and "\x1b" not in text, "the terminal was changed")
        pane.check_modes("refused")
    finally:
        pane.close()


def draws_every_cell_on_a_non_blocking_terminal(args, scratch):
    # A large pane whose terminal takes writes without blocking: the whole picture must
    # come, however often the terminal says "not now".
    columns, rows = 400, 150
    wrapper = os.path.join(scratch, "non_blocking.py")
    with open(wrapper, "w") as out:
        out.write("import fcntl, os, sys\n"
                  "fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
                  "os.execv(sys.argv[1], sys.argv[1:])\n")
    pane = Pane("env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor %s %s %s"
                % (sys.executable, wrapper, args.pixview), scratch, columns, rows)
    try:
        def all_drawn():
            cells = sum(1 for row in pane.cells() for cell in row if cell[0] == UPPER_HALF_BLOCK)
            return cells == 320 * 120
        try:
            wait_for(all_drawn, 10, "all 320 x 120 cells drawn")
        except Failure:
            cells = sum(1 for row in pane.cells() for cell in row if cell[0] == UPPER_HALF_BLOCK)
            raise Failure("%d of 320 x 120 cells drawn within 10 s" % cells)
        pane.tmux("send-keys", "x")
        check(check_restored(pane) == 0, "non-zero status after a key")
    finally:
        pane.close()


def shows_whole_frame(args, scratch, screen, arguments, before="", colour_term="truecolor"):
    # At 400 x 150 cells the screen is 320 x 120 cells, one column a pixel: every cell's two
    # colours are the pixels under its halves' centres; in xterm's 256 colours, the nearest
    # of them (or any as near).
    columns, rows = 400, 150
    pane = Pane("%senv -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=%s %s %s"
                % (before, colour_term, args.pixview, " ".join(arguments)), scratch, columns, rows)
    nearest = {}

    def shows(got, colour):
        if colour_term == "truecolor":
            return got == colour
        if colour not in nearest:
            nearest[colour] = nearest_xterm(colour)
        return got in nearest[colour]
    left, top, shown_rows = (columns - 320) // 2, (rows - 120) // 2, 120

    def expected(row, column, half):
        return screen[(2 * (2 * row + half) + 1) * 200 // (4 * shown_rows)][column]

    def mismatches():
        cells = pane.cells()
        wrong = []
        for r in range(shown_rows):
            line = cells[top + r] if top + r < len(cells) else []
            for c in range(320):
                got = line[left + c] if left + c < len(line) else None
                want = (UPPER_HALF_BLOCK, expected(r, c, 0), expected(r, c, 1))
                if got is None or got[0] != want[0] or not (shows(got[1], want[1]) and shows(got[2], want[2])):
                    wrong.append((c, r, got, want))
        return wrong

    try:
        try:
            wait_for(lambda: not mismatches(), 10, "the whole frame")
        except Failure:
            wrong = mismatches()
            raise Failure("%d of 320 x 120 cells differ, first at %s" % (len(wrong), wrong[0]))
        pane.tmux("send-keys", "x")
        check(check_restored(pane) == 0, "non-zero status after a key")
    finally:
        pane.close()


def shows_a_named_hsi_raw(args, scratch):
    shows_whole_frame(args, scratch, expected_screen(args.picture), [args.picture])


def shows_a_named_hsi_raw_in_256_colours(args, scratch):
    shows_whole_frame(args, scratch, expected_screen(args.picture), [args.picture], colour_term="")


def shows_a_named_png_as_pixraw_converts_it(args, scratch):
    png = os.path.join(scratch, "gradient.png")
    gradient_png(png)
    options = ["--colors", "16", "--no-dither"]
    shows_whole_frame(args, scratch, expected_from_pixraw(args.pixraw, options, png, scratch), options + [png])


def reads_a_png_from_a_pipe(args, scratch):
    # Told from an HSI Raw file by its first byte, which must not be lost to the reading.
    png, pipe = os.path.join(scratch, "gradient.png"), os.path.join(scratch, "pipe")
    gradient_png(png)
    os.mkfifo(pipe)
    options = ["--colors", "16"]
    shows_whole_frame(args, scratch, expected_from_pixraw(args.pixraw, options, png, scratch), options + [pipe],
                      before="cat %s > %s & " % (png, pipe))


# A shell's job control and nothing more (no terminal modes of its own, which would hide
# pixview's): the command runs as the terminal's foreground process group; when it stops,
# the terminal comes back here, and a line "fg" gives it back and continues the command.
JOB_SHELL = r"""
import os, signal, sys
pid_file, command = sys.argv[1], sys.argv[2:]
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
ready, go = os.pipe()
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    os.close(go)
    os.read(ready, 1)  # until the terminal is its group's
    for number in (signal.SIGTTOU, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)
    os.execvp(command[0], command)
os.setpgid(child, child)
os.tcsetpgrp(0, child)
os.close(go)
open(pid_file, "w").write(str(child))
while True:
    status = os.waitpid(child, os.WUNTRACED)[1]
    if not os.WIFSTOPPED(status):
        code = os.waitstatus_to_exitcode(status)
        sys.exit(code if code >= 0 else 128 - code)
    os.tcsetpgrp(0, os.getpgrp())
    while True:
        sys.stdout.write("stopped, fg? ")
        sys.stdout.flush()
        if sys.stdin.readline().strip() == "fg":
            break
    os.tcsetpgrp(0, child)
    os.killpg(child, signal.SIGCONT)
"""


def stop_and_continue_redraw(args, scratch):
    # Stopped (SIGTSTP), pixview gives the shell its terminal as it was; continued (SIGCONT),
    # it is back in raw mode on the alternate screen with the whole frame drawn again.
    shell, pid_file = (os.path.join(scratch, name) for name in ("job_shell.py", "pid"))
    with open(shell, "w") as out:
        out.write(JOB_SHELL)
    pane = Pane("%s %s %s env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor %s"
                % (sys.executable, shell, pid_file, args.pixview), scratch)
    try:
        check_picture(pane, YELLOW, BLACK)
        os.kill(int(open(pid_file).read()), signal.SIGTSTP)
        wait_for(lambda: "stopped, fg?" in pane.tmux("capture-pane", "-p"), 5, "pixview stopped")
        text = pane.tmux("capture-pane", "-p", "-e")
        check(pane.flag("alternate_on") == "0", "stopped, the pane is still on the alternate screen")
        check(pane.flag("cursor_flag") == "1", "stopped, the cursor is still hidden")
        check(MARKER in text and UPPER_HALF_BLOCK not in text, "stopped, the user's screen is not back")
        pane.check_modes("stopped")

        pane.tmux("send-keys", "fg", "Enter")
        check_picture(pane, YELLOW, BLACK)
        check(pane.flag("alternate_on") == "1" and pane.flag("cursor_flag") == "0",
              "continued, the alternate screen is not back with the cursor hidden")
        pane.tmux("send-keys", "x")
        check(check_restored(pane) == 0, "non-zero status after a key")
    finally:
        pane.close()


def refuses_bad_pictures_leaving_the_terminal(args, scratch):
    for name, arguments, status, words in bad_pictures(scratch, os.path.abspath(args.raw)):
        folder = os.path.join(scratch, name)
        os.mkdir(folder)
        pane = Pane("env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor %s %s 2>&1"
                    % (args.pixview, " ".join("'%s'" % a for a in arguments)), folder)
        try:
            got = wait_for(pane.status_if_ended, 5, "%s: pixview did not end" % name)[0]
            text = pane.tmux("capture-pane", "-p", "-J").strip().split("\n")
            check(got == status, "%s: status %d, not %d; the pane shows %r" % (name, got, status, text))
            check(text[0] == MARKER and len(text) == 2 and text[1].startswith("pixview: ") and
                  all(w in text[1] for w in words), "%s: the pane shows %r" % (name, text))
            check(pane.flag("alternate_on") == "0" and pane.flag("cursor_flag") == "1",
                  "%s: the terminal was changed" % name)
            pane.check_modes("%s refused" % name)
        finally:
            pane.close()


# name: (what is done once the picture is up, the pane's COLORTERM, the colours expected)
CASES = {
    "key_ends": (key_ends("x", "a key"), "truecolor", (YELLOW, BLACK)),
    "arrow_key_ends": (key_ends("Up", "an arrow key"), "truecolor", (YELLOW, BLACK)),
    "escape_ends": (key_ends("Escape", "Escape"), "truecolor", (YELLOW, BLACK)),
    "ctrl_c_ends": (key_ends("C-c", "Ctrl+C"), "truecolor", (YELLOW, BLACK)),
    # A key, byte 1Ah, as DOS reads it; no stop: raw mode sends no SIGTSTP for it.
    "ctrl_z_is_a_key": (key_ends("C-z", "Ctrl+Z"), "truecolor", (YELLOW, BLACK)),
    "shift_tab_ends": (key_ends("BTab", "Shift+Tab"), "truecolor", (YELLOW, BLACK)),
    "unknown_key_ends": (key_ends("\x1b[25~", "a key with no DOS code"), "truecolor", (YELLOW, BLACK)),
    "xterm_256_colours": (key_ends("x", "a key"), "", (XTERM_YELLOW, XTERM_BLACK)),
    "resize_redraws": (resize_redraws, "truecolor", (YELLOW, BLACK)),
}


# Every signal whose default action ends the program gives the terminal back.
for _name in ("TERM", "HUP", "INT", "QUIT", "USR1", "USR2", "ALRM", "PIPE", "XCPU", "XFSZ", "VTALRM", "PROF",
              "PWR", "SYS", "TRAP"):
    CASES["sig%s_restores" % _name.lower()] = (signal_restores(_name), "truecolor", (YELLOW, BLACK))

# Cases that start pixview their own way: function(args, scratch).
OWN_CASES = {
    "dumb_terminal_refused": refuses_a_dumb_terminal,
    "non_blocking_terminal_draws_every_cell": draws_every_cell_on_a_non_blocking_terminal,
    "shows_a_named_hsi_raw": shows_a_named_hsi_raw,
    "shows_a_named_hsi_raw_in_256_colours": shows_a_named_hsi_raw_in_256_colours,
    "shows_a_named_png_as_pixraw_converts_it": shows_a_named_png_as_pixraw_converts_it,
    "reads_a_png_from_a_pipe": reads_a_png_from_a_pipe,
    "refuses_bad_pictures_leaving_the_terminal": refuses_bad_pictures_leaving_the_terminal,
    "stop_and_continue_redraw": stop_and_continue_redraw,
}


def run_case(name):
    if name in OWN_CASES:
        def own(args):
            args.pixview = os.path.abspath(args.pixview)
            with tempfile.TemporaryDirectory() as scratch:
                OWN_CASES[name](args, scratch)
        return own
    action, colour_term, colours = CASES[name]

    def case(args):
        args.pixview = os.path.abspath(args.pixview)
        with tempfile.TemporaryDirectory() as scratch:
            pane = Pane("env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=%s %s" % (colour_term, args.pixview), scratch)
            try:
                check_picture(pane, *colours)
                action(args, pane)
            finally:
                pane.close()
    return case


def arguments(parser):
    parser.add_argument("--pixview", required=True)
    parser.add_argument("--raw", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--pixraw", required=True)


if __name__ == "__main__":
    sys.exit(run_cases({name: run_case(name) for name in list(CASES) + list(OWN_CASES)},
                       arguments))
