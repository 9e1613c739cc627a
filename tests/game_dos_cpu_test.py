#!/usr/bin/env python3
"""The example game's GAME.EXE on an emulated CPU in real mode, as pixview_dos_cpu_test.py
runs a DOS program: loaded as DOS loads it, in garbage memory, any access it must not make a
fault, and the BIOS, DOS, the status port and the timer served by that script's Dos.

A key is typed each time the game has polled the keyboard a while with none waiting, or
when it reads one with none waiting (INT 21h AH=07h waits for a key, and one comes): an
arrow (two bytes) and a space in turn. When the game reads a key's first byte, display
memory and the DAC must be exactly the screen it shows then (game_screens.py: from the
pictures' data in its build folder and the tables of main.c): the three full-screen pictures,
then the sprites. After the last one the game must set text mode and end with status 0.

    game_dos_cpu_test.py --program GAME.EXE --build GAME_BUILD_FOLDER --source main.c
"""
import os
import sys

from unicorn.x86_const import UC_X86_REG_AX

from game_screens import expected_screens
from pixview_dos_cpu_test import ARROW, SPACE, Dos, compare
from screen_support import check, run_test


class WaitingDos(Dos):
    """pixview_dos_cpu_test.py's PC, whose DOS also waits for a key in INT 21h AH=07h, as a
    real one does, until the next one is typed."""

    def interrupt(self, uc, number, data):
        if number == 0x21 and uc.reg_read(UC_X86_REG_AX) >> 8 == 0x07 and not self.keys and self.keys_to_type:
            self.keys = self.keys_to_type.pop(0)
            self.fresh_key = True
            self.empty_polls = 0
        super().interrupt(uc, number, data)


def run(args):
    screens = expected_screens(args.build, args.source)
    expected = [(bytes(screen.memory), bytes(v for entry in screen.dac for v in entry)) for screen in screens]
    # Every picture the game draws, so that each read of pixels must fall inside one of them.
    pictures = {}
    for screen in screens:
        for picture in screen.drawn:
            pictures[picture.name + "_PICDATA"] = (picture.width, picture.height)
    # The program carries every picture's pixels: the three full screens are 192,000 bytes.
    pixels = sum(width * height for width, height in pictures.values())
    size = os.path.getsize(args.program)
    check(size > pixels, "%s is %d bytes, less than its pictures' %d" % (args.program, size, pixels))
    print("%s: %d bytes, %d of them the pictures' pixels" % (os.path.basename(args.program), size, pixels))
    keys = [ARROW if i % 2 == 0 else SPACE for i in range(len(screens))]
    # Different garbage on every run of the suite would make a failure hard to repeat.
    for seed in (1, 2):
        dos = WaitingDos(args.program, pictures, keys, seed)
        dos.run()
        check(not dos.faults, "seed %d: %s" % (seed, "; ".join(dos.faults[:3])))
        check(dos.status == 0, "seed %d: exit status %s" % (seed, dos.status))
        check(len(dos.seen) == len(expected), "seed %d: %d keys read for %d screens" % (
            seed, len(dos.seen), len(expected)))
        for number, (seen, screen) in enumerate(zip(dos.seen, expected), 1):
            compare(seed, number, seen, screen)
        check(dos.events[-2:] == ["mode 03h", "exit"], "seed %d: the game ended with %s" % (seed, dos.events[-3:]))
        check(not dos.keys, "seed %d: a key's second byte was left unread" % seed)


def arguments(parser):
    parser.add_argument("--program", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
