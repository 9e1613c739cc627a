#!/usr/bin/env python3
"""FRAME.EXE (tests/dos_game/frame.c) on the emulated CPU of pixview_dos_cpu_test.py, whose
DOS also gives memory (INT 21h AH=48h): the off-screen frame's 64,000 bytes, the only memory
past the program's own that it may touch. Once DOS has given it, display memory may be
written only during the vertical retrace (the last read of port 3DAh showed it), which is
when vga_present shows the frame; when the program reads its key, the screen must be its
last frame: the first picture's index 4 above, index 1 below with a rectangle of 7 at
column 12, a pixel of 9 in the bottom-right corner, and the text's strokes of 15 in its line.

    dos_frame_cpu_test.py --program FRAME.EXE
"""
import sys

from unicorn import UC_HOOK_MEM_WRITE
from unicorn.x86_const import UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_EFLAGS

from pixview_dos_cpu_test import RETRACE_READS, DISPLAY_READS, SPACE, VIDEO, Dos
from screen_support import SCREEN_H, SCREEN_W, check, run_test

FRAME_BYTES = SCREEN_W * SCREEN_H
FRAME_SEGMENT = (VIDEO - FRAME_BYTES) // 16  # the last 64,000 bytes below display memory


class FrameDos(Dos):
    def __init__(self, program, seed):
        super().__init__(program, {}, [SPACE], seed)
        check(self.block[1] <= FRAME_SEGMENT * 16, "the program's memory reaches the frame's place")
        self.allocated = (FRAME_SEGMENT * 16, FRAME_SEGMENT * 16 + FRAME_BYTES)
        self.given = False
        self.outside_retrace = 0
        self.in_retrace = 0

    def watch(self):
        super().watch()

        def display_write(uc, access, address, size, value, data):
            if not self.given:
                return
            if self.status_reads and (self.status_reads - 1) % (RETRACE_READS + DISPLAY_READS) < RETRACE_READS:
                self.in_retrace += 1
            else:
                self.outside_retrace += 1
        self.uc.hook_add(UC_HOOK_MEM_WRITE, display_write, begin=VIDEO, end=VIDEO + FRAME_BYTES - 1)

    def interrupt(self, uc, number, data):
        ax = uc.reg_read(UC_X86_REG_AX)
        if number == 0x21 and ax >> 8 == 0x48:
            if self.given or uc.reg_read(UC_X86_REG_BX) != FRAME_BYTES // 16:
                return self.fault("INT 21h AH=48h for %d paragraphs, not the frame's once" % uc.reg_read(UC_X86_REG_BX))
            self.given = True
            self.events.append("memory given")
            uc.reg_write(UC_X86_REG_AX, FRAME_SEGMENT)
            uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) & ~1)  # CF clear
            return
        super().interrupt(uc, number, data)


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
        check(dos.given, "seed %d: the program never asked DOS for the frame" % seed)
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
