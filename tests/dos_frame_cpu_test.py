#!/usr/bin/env python3
"""FRAME.EXE (tests/dos_game/frame.c) on the emulated CPU of pixview_dos_cpu_test.py: the
off-screen frame's 64,000 bytes are the program's own, reserved by its link past the data
segment (the MZ header asks DOS for them with the rest), so it asks DOS for no memory. Once
the frame is first written, display memory may be written only during the vertical retrace
(the last read of port 3DAh showed it), which is when vga_present shows the frame; when the
program reads its key, the screen must be its last frame: the first picture's index 4
above, index 1 below with a rectangle of 7 at column 12, a pixel of 9 in the bottom-right
corner, and the text's strokes of 15 in its line.

    dos_frame_cpu_test.py --program FRAME.EXE
"""
import sys

from unicorn import UC_HOOK_MEM_WRITE

from pixview_dos_cpu_test import RETRACE_READS, DISPLAY_READS, SPACE, VIDEO, Dos
from screen_support import SCREEN_H, SCREEN_W, check, run_test

FRAME_BYTES = SCREEN_W * SCREEN_H


class FrameDos(Dos):
    def __init__(self, program, seed):
        super().__init__(program, {}, [SPACE], seed)
        check(self.frame[1] - self.frame[0] == FRAME_BYTES, "the program has %d bytes of frame, not %d" % (
            self.frame[1] - self.frame[0], FRAME_BYTES))
        self.given = False  # the frame written: it is on
        self.outside_retrace = 0
        self.in_retrace = 0

    def watch(self):
        super().watch()

        def frame_write(uc, access, address, size, value, data):
            self.given = True
        self.uc.hook_add(UC_HOOK_MEM_WRITE, frame_write, begin=self.frame[0], end=self.frame[1] - 1)

        def display_write(uc, access, address, size, value, data):
            if not self.given:
                return
            if self.status_reads and (self.status_reads - 1) % (RETRACE_READS + DISPLAY_READS) < RETRACE_READS:
                self.in_retrace += 1
            else:
                self.outside_retrace += 1
        self.uc.hook_add(UC_HOOK_MEM_WRITE, display_write, begin=VIDEO, end=VIDEO + FRAME_BYTES - 1)


def expected_outside_text():
    screen = bytearray([4] * (SCREEN_W * 100) + [1] * (SCREEN_W * 100))
    for y in range(120, 170):
        screen[y * SCREEN_W + 12:y * SCREEN_W + 112] = bytes([7] * 100)
    screen[FRAME_BYTES - 1] = 9
    return screen


def run(args):
    for seed in (1, 2):
        dos = FrameDos(args.program, seed)
        dos.run()
        check(not dos.faults, "seed %d: %s" % (seed, "; ".join(dos.faults[:3])))
        check(dos.status == 0, "seed %d: exit status %s" % (seed, dos.status))
        check(dos.given, "seed %d: the program never wrote its frame" % seed)
        check(dos.outside_retrace == 0, "seed %d: display memory written %d times outside the retrace, the frame on" % (
            seed, dos.outside_retrace))
        check(dos.in_retrace > 0, "seed %d: the frame was never shown" % seed)
        check(len(dos.seen) == 1, "seed %d: %d screens waited for a key" % (seed, len(dos.seen)))
        seen = dos.seen[0][0]
        expected = expected_outside_text()
        text_strokes = 0
        for offset in range(FRAME_BYTES):
            y, x = divmod(offset, SCREEN_W)
            if 4 <= y < 12 and 4 <= x < 4 + 9 * 8:
                check(seen[offset] in (4, 15), "seed %d: %d at (%d, %d), in the text's line" % (seed, seen[offset], x, y))
                text_strokes += seen[offset] == 15
            else:
                check(seen[offset] == expected[offset], "seed %d: %d at (%d, %d), not %d" % (
                    seed, seen[offset], x, y, expected[offset]))
        check(text_strokes > 100, "seed %d: the text has %d strokes" % (seed, text_strokes))
        print("seed %d: %d stores into display memory, all during the retrace" % (seed, dos.in_retrace))


def arguments(parser):
    parser.add_argument("--program", required=True)


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
