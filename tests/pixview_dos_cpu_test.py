#!/usr/bin/env python3
"""PIXVIEW.EXE on an emulated CPU in real mode, loaded as DOS loads it.

DOSBox lets a program read and write past the end of a 64 KiB segment, where a real 386
faults, so it cannot show that the program's layout is safe. Here the program runs on
Unicorn (QEMU's CPU) with nothing else in memory that it may touch:

- the environment block, the PSP and the load image are placed as DOS places them, and
  every other byte of the first megabyte is garbage, the upper halves of ESP and of the
  other 32-bit registers too;
- INT 10h (set mode, load a DAC block) and INT 21h (input status, input without echo,
  exit) are served by this script; any other interrupt fails the test;
- any read or write outside the program's memory block, the environment or the display
  memory fails the test, and so does running code outside the program's code. The data
  segment is the last thing in the memory block, so an access beyond offset FFFFh of it,
  or through a stack pointer with garbage in its upper half, lands outside.

After the program has set mode 13h, loaded the DAC and polled the keyboard a few times, a
key is typed; when it reads the key, the display memory and the DAC must be exactly what
the picture says. Then it must set text mode and end with status 0, the key's second
byte (an extended key) still waiting.

    pixview_dos_cpu_test.py --program PIXVIEW.EXE --raw PICTURE.raw
"""
import random
import struct
import sys

from unicorn import (UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_INTR, UC_HOOK_MEM_INVALID, UC_HOOK_MEM_READ,
                     UC_HOOK_MEM_WRITE, UC_MODE_16, Uc, UcError)
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CS, UC_X86_REG_CX, UC_X86_REG_DS,
                               UC_X86_REG_DX, UC_X86_REG_EAX, UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_ECX,
                               UC_X86_REG_EDI, UC_X86_REG_EDX, UC_X86_REG_EFLAGS, UC_X86_REG_ES,
                               UC_X86_REG_ESI, UC_X86_REG_ESP, UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_IP,
                               UC_X86_REG_SS)

from screen_support import SCREEN_H, SCREEN_W, Failure, check, read_raw, run_test

MEMORY_END = 0x110000          # the first megabyte and the HMA
VIDEO, VIDEO_END = 0xA0000, 0xB0000
ENVIRONMENT_SEGMENT = 0x0800
PSP_SEGMENT = 0x0900
NOT_LOADED = 0xFF              # a DAC value the program never loads: 6 bits at most
POLLS_BEFORE_KEY = 3
KEY = [0x00, 0x48]             # the Up arrow: DOS gives 00h, then the scan code


def expected_memory(raw_path):
    """The 64,000 bytes of display memory and the 768 DAC values the picture should leave."""
    width, height, palette, pixels = read_raw(raw_path)

    def placement(length, screen):
        if length <= screen:
            return (screen - length) // 2, 0, length
        return 0, (length - screen) // 2, screen

    left, first_column, shown_width = placement(width, SCREEN_W)
    top, first_row, shown_height = placement(height, SCREEN_H)
    screen = bytearray(SCREEN_W * SCREEN_H)
    for r in range(shown_height):
        source = (first_row + r) * width + first_column
        start = (top + r) * SCREEN_W + left
        screen[start:start + shown_width] = pixels[source:source + shown_width]
    dac = bytearray([NOT_LOADED] * 768)
    for i, entry in enumerate(palette[:256]):
        dac[i * 3:i * 3 + 3] = bytes(entry)
    return bytes(screen), bytes(dac)


class Dos:
    """A real-mode PC with one DOS program loaded, and the services it may call."""

    def __init__(self, program, seed):
        try:
            image = open(program, "rb").read()
        except OSError as error:
            raise Failure("cannot read the program: %s" % error)
        check(len(image) >= 32 and image[:2] == b"MZ", "not an MZ executable")
        (last_page, pages, relocations, header_paragraphs, min_alloc, max_alloc, ss, sp, _checksum,
         ip, cs, _relocation_table, _overlay) = struct.unpack_from("<13H", image, 2)
        check(relocations == 0, "the program has %d relocation entries, expected none" % relocations)
        check(min_alloc or max_alloc, "minimum and maximum allocation both 0: DOS would load it high")
        check(min_alloc <= max_alloc, "minimum allocation above the maximum")
        file_size = pages * 512 - ((512 - last_page) if last_page else 0)
        check(file_size == len(image), "the header says %d bytes, the file has %d" % (file_size, len(image)))
        load = image[header_paragraphs * 16:]

        rng = random.Random(seed)
        self.uc = Uc(UC_ARCH_X86, UC_MODE_16)
        self.uc.mem_map(0, MEMORY_END)
        self.uc.mem_write(0, rng.randbytes(MEMORY_END))

        # The environment block, then the PSP, then the load image, as DOS lays them out.
        environment = b"PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0\0\x01\0C:\\PIXVIEW.EXE\0"
        self.environment = (ENVIRONMENT_SEGMENT * 16, ENVIRONMENT_SEGMENT * 16 + len(environment))
        load_segment = PSP_SEGMENT + 0x10
        block_paragraphs = 0x10 + (len(load) + 15) // 16 + max_alloc  # DOS grants the maximum
        self.block = (PSP_SEGMENT * 16, (PSP_SEGMENT + block_paragraphs) * 16)
        psp = bytearray(256)
        psp[0:2] = b"\xCD\x20"
        struct.pack_into("<H", psp, 2, PSP_SEGMENT + block_paragraphs)
        struct.pack_into("<H", psp, 0x2C, ENVIRONMENT_SEGMENT)
        psp[0x80:0x82] = b"\x00\x0D"
        self.uc.mem_write(self.environment[0], environment)
        self.uc.mem_write(PSP_SEGMENT * 16, bytes(psp))
        self.uc.mem_write(load_segment * 16, load)

        self.code = ((load_segment + cs) * 16, (load_segment + ss) * 16)
        self.data_segment = load_segment + ss
        check(self.block[1] - self.data_segment * 16 <= 0x10000,
              "the memory block reaches more than 64 KiB past the data segment, so this test could "
              "not see an access beyond its offset FFFFh")

        garbage = lambda: rng.getrandbits(16) << 16  # noqa: E731
        for register in (UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
                         UC_X86_REG_EDI, UC_X86_REG_EBP):
            self.uc.reg_write(register, garbage() | rng.getrandbits(16))
        self.uc.reg_write(UC_X86_REG_ESP, garbage() | sp)
        for register in (UC_X86_REG_DS, UC_X86_REG_ES):
            self.uc.reg_write(register, PSP_SEGMENT)
        for register in (UC_X86_REG_FS, UC_X86_REG_GS):
            self.uc.reg_write(register, rng.getrandbits(16))
        self.uc.reg_write(UC_X86_REG_SS, load_segment + ss)
        self.uc.reg_write(UC_X86_REG_CS, load_segment + cs)
        self.uc.reg_write(UC_X86_REG_EFLAGS, 0x0202)
        self.entry = (load_segment + cs) * 16 + ip  # Unicorn starts 16-bit code at a linear address

        self.events = []
        self.faults = []
        self.dac = bytearray([NOT_LOADED] * 768)
        self.polls = 0
        self.keys = []
        self.seen = None   # display memory and DAC when the key is read
        self.status = None

    # ------------------------------------------------------------ what the program may touch

    def watch(self):
        def outside(begin, end, what):
            def hook(uc, access, address, size, value, data):
                self.fault("%s of %d bytes at %05Xh, %s" % (
                    "write" if access == 17 else "read", size, address, what))
            self.uc.hook_add(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, hook, begin=begin, end=end - 1)

        outside(0, self.environment[0], "below the program's memory")
        outside(self.environment[1], self.block[0], "between the environment and the PSP")
        outside(self.block[1], VIDEO, "past the program's memory block (beyond offset FFFFh of its data segment?)")
        outside(VIDEO_END, MEMORY_END, "past the display memory")

        def write_environment(uc, access, address, size, value, data):
            self.fault("write into the environment at %05Xh" % address)
        self.uc.hook_add(UC_HOOK_MEM_WRITE, write_environment, begin=self.environment[0],
                         end=self.environment[1] - 1)

        def unmapped(uc, access, address, size, value, data):
            self.fault("access of %d bytes at %Xh, outside the first megabyte" % (size, address))
            return False
        self.uc.hook_add(UC_HOOK_MEM_INVALID, unmapped)

        def stray_code(uc, address, size, data):
            self.fault("code run at %05Xh, outside the program's code" % address)
        self.uc.hook_add(UC_HOOK_CODE, stray_code, begin=0, end=self.code[0] - 1)
        self.uc.hook_add(UC_HOOK_CODE, stray_code, begin=self.code[1], end=MEMORY_END)
        self.uc.hook_add(UC_HOOK_INTR, self.interrupt)

    def fault(self, message):
        self.faults.append(message)
        self.uc.emu_stop()

    # ------------------------------------------------------------ the BIOS and DOS

    def interrupt(self, uc, number, data):
        ax = uc.reg_read(UC_X86_REG_AX)
        ah, al = ax >> 8, ax & 0xFF
        if number == 0x10 and ah == 0x00:
            self.events.append("mode %02Xh" % al)
            if al == 0x13:
                uc.mem_write(VIDEO, bytes(SCREEN_W * SCREEN_H))
                self.dac[:] = bytes([NOT_LOADED] * 768)
        elif number == 0x10 and ax == 0x1012:
            first, count = uc.reg_read(UC_X86_REG_BX), uc.reg_read(UC_X86_REG_CX)
            es, dx = uc.reg_read(UC_X86_REG_ES), uc.reg_read(UC_X86_REG_DX)
            self.events.append("load DAC")
            if first + count > 256:
                return self.fault("DAC registers %d to %d loaded: there are 256" % (first, first + count - 1))
            if es != self.data_segment or dx + count * 3 > 0x10000:
                return self.fault("DAC block at %04X:%04Xh, %d bytes, outside the data segment" % (es, dx, count * 3))
            values = uc.mem_read(es * 16 + dx, count * 3)
            if max(values, default=0) > 63:
                return self.fault("a DAC value above 63")
            self.dac[first * 3:(first + count) * 3] = values
        elif number == 0x21 and ah == 0x0B:
            self.polls += 1
            if self.polls == POLLS_BEFORE_KEY + 1:
                self.keys = list(KEY)
            if not self.events or self.events[-1] != "poll":
                self.events.append("poll")
            uc.reg_write(UC_X86_REG_AX, (ax & 0xFF00) | (0xFF if self.keys else 0x00))
        elif number == 0x21 and ah == 0x07:
            if not self.keys:
                return self.fault("a key read while none is waiting: it would wait forever")
            self.events.append("read key")
            if self.seen is None:
                self.seen = (bytes(uc.mem_read(VIDEO, SCREEN_W * SCREEN_H)), bytes(self.dac))
            uc.reg_write(UC_X86_REG_AX, (ax & 0xFF00) | self.keys.pop(0))
        elif number == 0x21 and ah == 0x4C:
            self.events.append("exit")
            self.status = al
            uc.emu_stop()
        else:
            self.fault("unexpected INT %02Xh with AX=%04Xh" % (number, ax))

    def run(self):
        self.watch()
        try:
            self.uc.emu_start(self.entry, MEMORY_END - 1, timeout=60 * 1000 * 1000)
        except UcError as error:
            if not self.faults:
                ip = self.uc.reg_read(UC_X86_REG_IP)
                self.faults.append("CPU error %s at %04X:%04Xh" % (error, self.uc.reg_read(UC_X86_REG_CS), ip))


def run(args):
    screen, dac = expected_memory(args.raw)
    # Different garbage on every run of the suite would make a failure hard to repeat.
    for seed in (1, 2):
        dos = Dos(args.program, seed)
        dos.run()
        check(not dos.faults, "seed %d: %s" % (seed, "; ".join(dos.faults[:3])))
        check(dos.events == ["mode 13h", "load DAC", "poll", "read key", "mode 03h", "exit"],
              "seed %d: the services were called as %s" % (seed, dos.events))
        check(dos.status == 0, "seed %d: exit status %s" % (seed, dos.status))
        check(dos.polls == POLLS_BEFORE_KEY + 1, "seed %d: %d polls" % (seed, dos.polls))
        check(dos.keys == KEY[1:], "seed %d: the extended key's second byte was read too" % seed)
        shown, loaded = dos.seen
        wrong = [i for i in range(len(screen)) if shown[i] != screen[i]]
        check(not wrong, "seed %d: %d of 64000 display bytes differ, first at column %d, row %d: %d, not %d" % (
            seed, len(wrong), wrong[0] % SCREEN_W, wrong[0] // SCREEN_W, shown[wrong[0]], screen[wrong[0]])
            if wrong else "")
        wrong = [i for i in range(768) if loaded[i] != dac[i]]
        check(not wrong, "seed %d: DAC register %d holds %s, not %s" % (
            seed, wrong[0] // 3, list(loaded[wrong[0] // 3 * 3:][:3]), list(dac[wrong[0] // 3 * 3:][:3]))
            if wrong else "")


def arguments(parser):
    parser.add_argument("--program", required=True)
    parser.add_argument("--raw", required=True)


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
