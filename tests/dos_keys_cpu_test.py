#!/usr/bin/env python3
"""KEYS.EXE (tests/dos_game/keys.c) on the emulated CPU of pixview_dos_cpu_test.py, with the
keyboard's interrupt, DOS's break and the timer chip as a PC has them: the interrupt vectors of INT 09h and
INT 23h point at the BIOS's keyboard handler and DOS's break handler (stubs of this script's,
the only code outside the program that may run), INT 21h AH=35h and AH=25h read and set
vectors, a key is a byte at port 60h and an IRQ 1 taken between two of the program's polls,
and a Ctrl+C that the BIOS's handler saw is DOS's break at the next poll (INT 23h); counter 0
of the timer chip (ports 40h and 43h) is in the BIOS's mode 3 and may be set to another
mode and latched.

Each way the program ends is run: A held and released (vga_close, then main returns), B
(main returns with the screen open), Ctrl+C (DOS's break). Before each, the grey Up arrow is
pressed after a fake shift and released. After each, INT 09h and INT 23h must be the vectors
the program found, and counter 0 in mode 3 again; the program must have taken them (so that the test tests something), and
never touched the vectors but through DOS.

    dos_keys_cpu_test.py --program KEYS.EXE
"""
import struct
import sys

from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_DX,
                               UC_X86_REG_EFLAGS, UC_X86_REG_ES, UC_X86_REG_IP, UC_X86_REG_SP, UC_X86_REG_SS)

from pixview_dos_cpu_test import Dos
from screen_support import check, run_test

BIOS_SEGMENT = 0xF000
KEYBOARD_STUB = 0x0100   # offsets in the BIOS segment
BREAK_STUB = 0x0200
UP = [0xE0, 0x2A, 0xE0, 0x48]          # a fake shift, then the grey Up arrow
UP_RELEASED = [0xE0, 0xC8, 0xE0, 0xAA]
WAYS = {
    "close and return": ([0x1E], [0x9E], 0),     # A pressed, then released
    "return with the screen open": ([0x30], [], 2),  # B
    "Ctrl+C": ([0x1D, 0x2E], [], None),          # DOS's break
}


class KeyboardDos(Dos):
    def __init__(self, program, scan_codes):
        super().__init__(program, {}, [], 1)
        self.scan_codes = list(scan_codes)  # each taken at a poll of its own, in turn
        self.port_60 = 0
        self.ctrl = False
        self.ctrl_c = False
        self.broken = False
        for number, stub in ((0x09, KEYBOARD_STUB), (0x23, BREAK_STUB)):
            self.uc.mem_write(number * 4, struct.pack("<HH", stub, BIOS_SEGMENT))
            self.uc.mem_write(BIOS_SEGMENT * 16 + stub, b"\xCF")  # IRET, once the stub has looked
        self.stubs = {BIOS_SEGMENT * 16 + KEYBOARD_STUB: self.bios_keyboard,
                      BIOS_SEGMENT * 16 + BREAK_STUB: self.dos_break}
        self.vectors_set = []
        self.timer_modes = [0x36]  # counter 0's control words, the BIOS's first
        self.timer_bytes = []      # the bytes written to port 40h since the last control word
        self.count = 65536         # counter 0, run down a little at each latch
        self.latched = []

    def vector(self, number):
        offset, segment = struct.unpack("<HH", self.uc.mem_read(number * 4, 4))
        return segment, offset

    def push(self, uc, value):
        sp = (uc.reg_read(UC_X86_REG_SP) - 2) & 0xFFFF
        uc.reg_write(UC_X86_REG_SP, sp)
        uc.mem_write(uc.reg_read(UC_X86_REG_SS) * 16 + sp, struct.pack("<H", value))

    def interrupt_to(self, uc, number):
        """As the CPU takes an interrupt at the current CS:IP."""
        flags = uc.reg_read(UC_X86_REG_EFLAGS)
        self.push(uc, flags & 0xFFFF)
        self.push(uc, uc.reg_read(UC_X86_REG_CS))
        self.push(uc, uc.reg_read(UC_X86_REG_IP))
        uc.reg_write(UC_X86_REG_EFLAGS, flags & ~0x0300)  # IF and TF clear
        segment, offset = self.vector(number)
        uc.reg_write(UC_X86_REG_CS, segment)
        uc.reg_write(UC_X86_REG_IP, offset)

    def bios_keyboard(self, uc):
        code = self.port_60
        if code & 0x7F == 0x1D:
            self.ctrl = not code & 0x80
        if code == 0x2E and self.ctrl:
            self.ctrl_c = True  # the BIOS's buffer gets 03h, which DOS takes for a break
        self.events.append("BIOS key %02Xh" % code)

    def dos_break(self, uc):
        self.events.append("break")
        self.broken = True
        uc.emu_stop()

    def port_in(self, uc, port, size, data):
        if port == 0x60 and size == 1:
            return self.port_60
        if port == 0x40 and size == 1:
            if not self.latched:
                self.fault("counter 0 read without a latch")
                return 0
            return self.latched.pop(0)
        return super().port_in(uc, port, size, data)

    def port_out(self, uc, port, size, value, data):
        if port == 0x43 and size == 1 and value & 0xC0 == 0:  # counter 0
            if value & 0x30 == 0:
                self.count = max(2, self.count - 97)
                self.latched = [self.count & 0xFF, self.count >> 8 & 0xFF]
            else:
                self.timer_modes.append(value)
                self.timer_bytes = []
            return
        if port == 0x40 and size == 1:
            self.timer_bytes.append(value)
            return
        super().port_out(uc, port, size, value, data)

    def interrupt(self, uc, number, data):
        ax = uc.reg_read(UC_X86_REG_AX)
        ah, al = ax >> 8, ax & 0xFF
        if number == 0x21 and ah == 0x35:
            segment, offset = self.vector(al)
            uc.reg_write(UC_X86_REG_ES, segment)
            uc.reg_write(UC_X86_REG_BX, offset)
        elif number == 0x21 and ah == 0x25:
            segment, offset = uc.reg_read(UC_X86_REG_DS), uc.reg_read(UC_X86_REG_DX)
            uc.mem_write(al * 4, struct.pack("<HH", offset, segment))
            self.vectors_set.append((al, segment, offset))
        elif number == 0x21 and ah == 0x0C:
            self.events.append("key buffer emptied")
        elif number == 0x21 and ah == 0x0B:
            if self.ctrl_c:
                self.ctrl_c = False
                return self.interrupt_to(uc, 0x23)
            if len(self.events) > 100000:
                return self.fault("the program still polls after its last key")
            uc.reg_write(UC_X86_REG_AX, ax & 0xFF00)
            if self.scan_codes:
                code = self.scan_codes.pop(0)
                if code is not None:  # None: a poll with no key
                    self.port_60 = code
                    self.interrupt_to(uc, 0x09)  # IRQ 1, once the poll has returned
        else:
            super().interrupt(uc, number, data)


def run(args):
    for way, (press, release, status) in WAYS.items():
        codes = UP + [None] * 3 + UP_RELEASED + [None] * 3 + press + [None] * 3 + release
        dos = KeyboardDos(args.program, codes)
        found = {number: dos.vector(number) for number in (0x09, 0x23)}
        dos.run()
        check(not dos.faults, "%s: %s" % (way, "; ".join(dos.faults[:3])))
        taken = {number for number, segment, offset in dos.vectors_set if (segment, offset) != found[number]}
        check(taken == {0x09, 0x23}, "%s: the program took over %s, not INT 09h and INT 23h" % (way, sorted(taken)))
        for number in (0x09, 0x23):
            check(dos.vector(number) == found[number], "%s: INT %02Xh is %04X:%04Xh at the end, not %04X:%04Xh" % (
                (way, number) + dos.vector(number) + found[number]))
        check(len(dos.timer_modes) > 1, "%s: the timer was never set" % way)
        check(dos.timer_modes[-1] == 0x36 and dos.timer_bytes == [0, 0],
              "%s: counter 0 left with control word %02Xh and count bytes %s, not in mode 3 with 65536" % (
                  way, dos.timer_modes[-1], dos.timer_bytes))
        if status is None:
            check(dos.broken and dos.status is None, "%s: ended with %s, not DOS's break" % (way, dos.status))
        else:
            check(not dos.broken and dos.status == status, "%s: ended with status %s, not %d" % (
                way, dos.status, status))
            check("key buffer emptied" in dos.events if status == 0 else True,
                  "%s: the BIOS's key buffer was not emptied at vga_close" % way)
        print("%s: INT 09h, INT 23h and the timer taken and given back" % way)


def arguments(parser):
    parser.add_argument("--program", required=True)


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
