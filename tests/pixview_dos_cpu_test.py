#!/usr/bin/env python3
"""A DOS program of the kit (PIXVIEW.EXE, a game) on an emulated CPU in real mode, loaded as
DOS loads it.

DOSBox lets a program read and write past the end of a 64 KiB segment, where a real 386
faults, so it cannot show that the program's layout is safe. Here the program runs on
Unicorn (QEMU's CPU) with nothing else in memory that it may touch:

- the environment block, the PSP and the load image are placed as DOS places them, and
  every other byte of the first megabyte is garbage, the upper halves of ESP and of the
  other 32-bit registers too;
- INT 10h (set mode, load a DAC block) and INT 21h (input status, input without echo,
  exit) are served by this script, and so are reads of the VGA's status port 3DAh (its
  retrace bit comes and goes) and of the BIOS timer at 0040:006Ch (a tick every 70 / 18.2
  retraces); any other interrupt, port or byte of the BIOS data area fails the test;
- any read or write outside the program's memory block, the environment or the display
  memory fails the test, and so does running code outside the program's code (its .text,
  from the map file beside it). The data segment is the last thing in the memory block, so
  an access beyond offset FFFFh of it, or through a stack pointer with garbage in its upper
  half, lands outside; in a program with the off-screen frame (the map's .frame), the frame
  is, past the data segment, and it may be reached only through a segment register set to
  its first paragraph (ES, FS or GS), so such an access fails there;
- the pictures' pixels lie between the code and the data segment, each from a paragraph of
  its own (its place from the map, its size from its HSI Raw file): the kit reads a run of
  a picture through FS, set to the paragraph the run starts in, and every byte of the run
  must lie in the picture that holds that paragraph. The data segment's first bytes, the
  guard behind a null pointer, must not be touched at all, so a run past the last picture
  fails too. Nothing writes to the pictures, and the stack stays above the program's data.

A key is typed whenever the program has polled the keyboard a few times with none waiting.
When it reads a key's first byte, the display memory and the DAC must be exactly what the
screen it should show says. Then it must set text mode and end with status 0.

    pixview_dos_cpu_test.py --program PIXVIEW.EXE --raw PICTURE.raw
        The viewer: one screen, the picture centred; the key is an arrow, whose second byte
        is still waiting when it ends.
    pixview_dos_cpu_test.py --program GAME.EXE --picture NAME=RAW... --screen "ITEM..."
        A program that draws the named pictures (NAME_PICDATA in the map); each screen as
        screen_support.drawn_screens reads it, its key an arrow and a space in turn. No
        screen: the program only sets mode 13h and text mode.
    ... --move-picture NAME
        The same program with NAME's pixels taken to be a paragraph further on (its
        NAME_picture changed in the image): the test passes only if the overrun is caught.
    ... --damage-picture NAME
        The same program with 32 bytes in the middle of the packed picture NAME's bytes
        (NAME_PACKED) set to FFh in the image: nothing may be read or written outside what
        the program may touch, every screen but NAME's own must be as expected, and NAME's
        must not.
"""
import random
import re
import struct
import sys

from unicorn import (UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_INSN, UC_HOOK_INTR, UC_HOOK_MEM_INVALID,
                     UC_HOOK_MEM_READ, UC_HOOK_MEM_WRITE, UC_MEM_WRITE, UC_MODE_16, Uc, UcError)
from unicorn.x86_const import (UC_X86_INS_IN, UC_X86_INS_OUT, UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CS,
                               UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_EAX, UC_X86_REG_EBP, UC_X86_REG_EBX,
                               UC_X86_REG_ECX, UC_X86_REG_EDI, UC_X86_REG_EDX, UC_X86_REG_EFLAGS, UC_X86_REG_ES,
                               UC_X86_REG_ESI, UC_X86_REG_ESP, UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS,
                               UC_X86_REG_IP, UC_X86_REG_SS)

from screen_support import SCREEN_H, SCREEN_W, Failure, check, drawn_screens, read_pictures, read_raw, run_test

MEMORY_END = 0x110000          # the first megabyte and the HMA
VIDEO, VIDEO_END = 0xA0000, 0xB0000
TIMER, TIMER_END = 0x46C, 0x470  # the BIOS data area's tick count, a dword
ENVIRONMENT_SEGMENT = 0x0800
PSP_SEGMENT = 0x0900
GUARD = 4                      # the bytes at DS:0 that nothing uses
NOT_LOADED = 0xFF              # a DAC value the program never loads: 6 bits at most
POLLS_BEFORE_KEY = 3
POLLS_AFTER_THE_LAST_KEY = 1000
ARROW = [0x00, 0x48]           # the Up arrow: DOS gives 00h, then the scan code
SPACE = [0x20]
RETRACE_READS, DISPLAY_READS = 2, 8  # reads of port 3DAh in and out of the vertical retrace
PICTURE_PLACE = 16             # pixel_place in struct pixhdr_picture (four 32-bit fields before it)


def read_map(path):
    """The output sections ({name: (address, size)}) and symbols ({name: address}) of ld's
    map file."""
    sections, symbols = {}, {}
    try:
        lines = open(path).read().split("\n")
    except OSError as error:
        raise Failure("cannot read the map file: %s" % error)
    memory_map = False
    for line in lines:
        if line.startswith("Linker script and memory map"):
            memory_map = True
        if not memory_map:
            continue
        match = re.match(r"^(\.\w+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)", line)
        if match:
            sections[match.group(1)] = (int(match.group(2), 16), int(match.group(3), 16))
            continue
        match = re.match(r"^\s+0x([0-9a-f]+)\s+(\w+)(\s*=.*)?$", line)
        if match:
            symbols[match.group(2)] = int(match.group(1), 16)
    for name in (".text", ".data"):
        check(name in sections, "the map file has no %s" % name)
    return sections, symbols


def centred_screen(raw_path):
    """The 64,000 bytes of display memory and the 768 DAC values that the viewer leaves."""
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

    def __init__(self, program, pictures, keys, seed, move_picture=None, damage_picture=None):
        """pictures: {symbol: (width, height)}; keys: the key typed for each screen."""
        try:
            image = bytearray(open(program, "rb").read())
        except OSError as error:
            raise Failure("cannot read the program: %s" % error)
        sections, symbols = read_map(program + ".map")
        check(len(image) >= 32 and image[:2] == b"MZ", "not an MZ executable")
        (last_page, pages, relocations, header_paragraphs, min_alloc, max_alloc, ss, sp, _checksum,
         ip, cs, _relocation_table, _overlay) = struct.unpack_from("<13H", image, 2)
        check(relocations == 0, "the program has %d relocation entries, expected none" % relocations)
        check(min_alloc or max_alloc, "minimum and maximum allocation both 0: DOS would load it high")
        check(min_alloc <= max_alloc, "minimum allocation above the maximum")
        file_size = pages * 512 - ((512 - last_page) if last_page else 0)
        check(file_size == len(image), "the header says %d bytes, the file has %d" % (file_size, len(image)))
        if damage_picture:
            symbol = damage_picture + "_PACKED"
            check(symbol in symbols, "the map has no %s" % symbol)
            following = [a for name, a in symbols.items() if a > symbols[symbol] and not name.isupper()]
            middle = (min(following) - symbols[symbol]) // 2 if following else 64
            at = header_paragraphs * 16 + symbols[symbol] + middle
            image[at:at + 32] = b"\xFF" * 32
        if move_picture:
            check(move_picture + "_picture" in symbols, "the map has no %s_picture" % move_picture)
            at = header_paragraphs * 16 + ss * 16 + symbols[move_picture + "_picture"] + PICTURE_PLACE
            (place,) = struct.unpack_from("<I", image, at)
            struct.pack_into("<I", image, at, place + 16)
        load = bytes(image[header_paragraphs * 16:])

        rng = random.Random(seed)
        self.uc = Uc(UC_ARCH_X86, UC_MODE_16)
        self.uc.mem_map(0, MEMORY_END)
        self.uc.mem_write(0, rng.randbytes(MEMORY_END))

        # The environment block, then the PSP, then the load image, as DOS lays them out.
        environment = b"PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0\0\x01\0C:\\PROGRAM.EXE\0"
        self.environment = (ENVIRONMENT_SEGMENT * 16, ENVIRONMENT_SEGMENT * 16 + len(environment))
        load_segment = PSP_SEGMENT + 0x10
        block_paragraphs = 0x10 + (len(load) + 15) // 16 + max_alloc  # DOS grants the maximum
        self.block = (PSP_SEGMENT * 16, (PSP_SEGMENT + block_paragraphs) * 16)
        check(self.block[1] <= VIDEO, "the program needs memory up to %05Xh, past conventional memory" % self.block[1])
        psp = bytearray(256)
        psp[0:2] = b"\xCD\x20"
        struct.pack_into("<H", psp, 2, PSP_SEGMENT + block_paragraphs)
        struct.pack_into("<H", psp, 0x2C, ENVIRONMENT_SEGMENT)
        psp[0x80:0x82] = b"\x00\x0D"
        self.uc.mem_write(self.environment[0], environment)
        self.uc.mem_write(PSP_SEGMENT * 16, bytes(psp))
        self.uc.mem_write(load_segment * 16, load)

        image_base = (load_segment + cs) * 16
        text_address, text_size = sections[".text"]
        self.code = (image_base + text_address, image_base + text_address + text_size)
        self.data_segment = load_segment + ss
        data = self.data_segment * 16
        # The off-screen frame (the map's .frame) and the work area of packed pictures, where a
        # program has them, lie past the data segment, in that order: the frame is reached
        # through ES, FS or GS set to it; the unpacking and the drawing reach the work area
        # through DS, ES or FS set into it; nothing else may touch either (an access beyond
        # offset FFFFh of the data segment would land there).
        _, frame_size = sections.get(".frame", (0, 0))
        frame = image_base + symbols.get("__frame_paragraph", 0) * 16
        self.frame = (frame, frame + frame_size)
        check(not frame_size or frame == data + 0x10000, "the frame does not follow the data segment")
        work_address, work_size = sections.get(".work", (0, 0))
        self.work = (image_base + work_address, image_base + work_address + work_size)
        check(work_size == 0 or self.work[0] == data + 0x10000 + frame_size,
              "the work area does not follow the data segment (and the frame)")
        check(self.block[1] - data <= 0x10000 + frame_size + work_size,
              "the memory block reaches more than 64 KiB past the data segment (and its frame and work "
              "area), so this test could not see an access beyond its offset FFFFh")
        pixels_address, pixels_size = sections.get(".pixels", (text_size, 0))
        self.pixels = (image_base + pixels_address, image_base + pixels_address + pixels_size)
        check(self.pixels[1] <= data, "the pictures reach into the data segment")
        self.pictures = []
        packed = set()
        for symbol, (width, height) in pictures.items():
            if symbol not in symbols and symbol.replace("_PICDATA", "_PACKED") in symbols:
                packed.add(symbol.replace("_PICDATA", "_PACKED"))  # stored packed: placed below
                continue
            check(symbol in symbols, "the map has no %s" % symbol)
            begin = image_base + symbols[symbol]
            self.pictures.append((begin, begin + width * height, symbol))
            check(self.pixels[0] <= begin and begin + width * height <= self.pixels[1],
                  "%s does not lie among the pictures" % symbol)
        # A picture's runs of opaque pixels (<name>_RUNS), and a packed picture's bytes
        # (<name>_PACKED), read as its pixels are: up to the next thing among the pictures.
        placed = sorted(image_base + address for symbol, address in symbols.items()
                        if self.pixels[0] <= image_base + address < self.pixels[1] and
                        not symbol.startswith("__") and not symbol.isupper())  # the linker script's values
        for symbol, address in symbols.items():
            begin = image_base + address
            if (symbol.endswith("_RUNS") or symbol in packed) and self.pixels[0] <= begin < self.pixels[1]:
                end = min([place for place in placed if place > begin] + [self.pixels[1]])
                self.pictures.append((begin, end, symbol))
        check("__bss_end" in symbols, "the map has no __bss_end")
        self.guard = (data, data + GUARD)
        self.data_end = data + symbols["__bss_end"]

        garbage = lambda: rng.getrandbits(16) << 16  # noqa: E731
        for register in (UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
                         UC_X86_REG_EDI, UC_X86_REG_EBP):
            self.uc.reg_write(register, garbage() | rng.getrandbits(16))
        self.uc.reg_write(UC_X86_REG_ESP, garbage() | sp)
        self.stack_top = data + sp
        self.lowest_stack = self.stack_top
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
        self.stubs = {}    # linear address: what the BIOS or DOS does there (a subclass's)
        self.allocated = (VIDEO, VIDEO)  # memory that DOS gave the program (a subclass's)
        self.dac = bytearray([NOT_LOADED] * 768)
        self.empty_polls = 0
        self.keys_to_type = [list(key) for key in keys]
        self.keys = []
        self.fresh_key = False
        self.seen = []     # display memory and DAC each time a key's first byte is read
        self.status = None
        self.status_reads = 0
        self.retraces = 0
        self.ticks = 0x000F0000  # some time after midnight
        self.uc.mem_write(TIMER, struct.pack("<I", self.ticks))

    # ------------------------------------------------------------ what the program may touch

    def watch(self):
        def outside(begin, end, what):
            def hook(uc, access, address, size, value, data):
                self.fault("%s of %d bytes at %05Xh, %s" % (
                    "write" if access == UC_MEM_WRITE else "read", size, address, what))
            if begin < end:
                self.uc.hook_add(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, hook, begin=begin, end=end - 1)

        outside(0, TIMER, "in the interrupt vectors or the BIOS data area")
        outside(TIMER_END, self.environment[0], "in the BIOS data area or below the program's memory")
        outside(self.environment[1], self.block[0], "between the environment and the PSP")
        past_block = "past the program's memory block (beyond offset FFFFh of its data segment?)"
        outside(self.block[1], self.allocated[0], past_block)
        outside(self.allocated[1], VIDEO, past_block)
        outside(VIDEO_END, MEMORY_END, "past the display memory")
        outside(self.guard[0], self.guard[1], "at DS:0, where nothing is (past the last picture?)")

        def work_access(uc, access, address, size, value, data):
            for register in (UC_X86_REG_FS, UC_X86_REG_ES, UC_X86_REG_DS):
                if self.work[0] <= uc.reg_read(register) * 16 < self.work[1]:
                    return
            self.fault("%s of %d bytes at %05Xh, in the work area but not through a segment set into it "
                       "(beyond offset FFFFh of the data segment?)" % (
                           "write" if access == UC_MEM_WRITE else "read", size, address))
        if self.work[0] < self.work[1]:
            self.uc.hook_add(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, work_access, begin=self.work[0],
                             end=self.work[1] - 1)

        def write_timer(uc, access, address, size, value, data):
            self.fault("write into the BIOS timer at %05Xh" % address)
        self.uc.hook_add(UC_HOOK_MEM_WRITE, write_timer, begin=TIMER, end=TIMER_END - 1)

        def write_environment(uc, access, address, size, value, data):
            self.fault("write into the environment at %05Xh" % address)
        self.uc.hook_add(UC_HOOK_MEM_WRITE, write_environment, begin=self.environment[0],
                         end=self.environment[1] - 1)

        # The kit reads a picture's pixels through FS and its runs through GS, each set to
        # a paragraph of what it reads; each picture and each picture's runs start on a
        # paragraph of their own, so that the paragraphs tell which two may be read, and
        # every byte read must be one of theirs.
        def picture_read(uc, access, address, size, value, data):
            # The unpacker of packed pictures reads them through DS, set to their paragraphs.
            through = [uc.reg_read(register) * 16 for register in (UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_DS)]
            reached = [(begin, end, symbol) for begin, end, symbol in self.pictures
                       if any(begin <= run < end for run in through)]
            if any(begin <= address and address + size <= end for begin, end, _ in reached):
                return
            if reached:
                self.fault("read of %d bytes at %05Xh in a run of %s, outside the picture's own bytes" % (
                    size, address, " or ".join("%s (%05Xh to %05Xh)" % (symbol, begin, end)
                                               for begin, end, symbol in reached)))
            else:
                self.fault("read of %d bytes at %05Xh among the pictures, through FS = %04Xh, GS = %04Xh and "
                           "DS = %04Xh, which are in none of them" % (
                               size, address, through[0] // 16, through[1] // 16, through[2] // 16))
        if self.pixels[0] < self.pixels[1]:
            self.uc.hook_add(UC_HOOK_MEM_READ, picture_read, begin=self.pixels[0], end=self.pixels[1] - 1)

        def frame_reached(uc, access, address, size, value, data):
            segment = self.frame[0] // 16
            if segment not in (uc.reg_read(UC_X86_REG_ES), uc.reg_read(UC_X86_REG_FS), uc.reg_read(UC_X86_REG_GS)):
                self.fault("%s of %d bytes at %05Xh, in the frame, with no segment register at the frame "
                           "(beyond offset FFFFh of the data segment?)" % (
                               "write" if access == UC_MEM_WRITE else "read", size, address))
        if self.frame[0] < self.frame[1]:
            self.uc.hook_add(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, frame_reached, begin=self.frame[0],
                             end=self.frame[1] - 1)

        def pictures_written(uc, access, address, size, value, data):
            self.fault("write of %d bytes at %05Xh, into the pictures" % (size, address))
        if self.pixels[0] < self.pixels[1]:
            self.uc.hook_add(UC_HOOK_MEM_WRITE, pictures_written, begin=self.pixels[0], end=self.pixels[1] - 1)

        # A write at the stack pointer or above it is the stack's (a push is seen before the
        # pointer moves); the startup code's zeroing of .bss and the stack is not.
        def data_write(uc, access, address, size, value, data):
            stack = uc.reg_read(UC_X86_REG_SS) * 16 + (uc.reg_read(UC_X86_REG_ESP) & 0xFFFF)
            if address >= stack - 8:
                self.lowest_stack = min(self.lowest_stack, address)
                if address < self.data_end:
                    self.fault("the stack at %05Xh, inside the program's data (which ends at %05Xh)" % (
                        address, self.data_end))
        self.uc.hook_add(UC_HOOK_MEM_WRITE, data_write, begin=self.guard[1], end=self.stack_top - 1)

        def unmapped(uc, access, address, size, value, data):
            self.fault("access of %d bytes at %Xh, outside the first megabyte" % (size, address))
            return False
        self.uc.hook_add(UC_HOOK_MEM_INVALID, unmapped)

        def stray_code(uc, address, size, data):
            if address in self.stubs:
                return self.stubs[address](uc)
            self.fault("code run at %05Xh, outside the program's code" % address)
        self.uc.hook_add(UC_HOOK_CODE, stray_code, begin=0, end=self.code[0] - 1)
        self.uc.hook_add(UC_HOOK_CODE, stray_code, begin=self.code[1], end=MEMORY_END)
        self.uc.hook_add(UC_HOOK_INTR, self.interrupt)
        self.uc.hook_add(UC_HOOK_INSN, self.port_in, None, 1, 0, UC_X86_INS_IN)
        self.uc.hook_add(UC_HOOK_INSN, self.port_out, None, 1, 0, UC_X86_INS_OUT)

    def fault(self, message):
        self.faults.append(message)
        self.uc.emu_stop()

    # ------------------------------------------------------------ the VGA's status port, the timer

    def port_in(self, uc, port, size, data):
        if port != 0x3DA or size != 1:
            self.fault("IN of %d bytes from port %03Xh" % (size, port))
            return 0
        phase = self.status_reads % (RETRACE_READS + DISPLAY_READS)
        self.status_reads += 1
        if phase == 0:
            self.retraces += 1
            uc.mem_write(TIMER, struct.pack("<I", self.ticks + self.retraces * 182 // 700))
        # Bit 3: vertical retrace; bit 0: display disabled, during a retrace too.
        return 0x09 if phase < RETRACE_READS else 0x00

    def port_out(self, uc, port, size, value, data):
        self.fault("OUT of %d bytes to port %03Xh" % (size, port))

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
            if not self.keys:
                self.empty_polls += 1
                if self.empty_polls > POLLS_BEFORE_KEY and self.keys_to_type:
                    self.keys = self.keys_to_type.pop(0)
                    self.fresh_key = True
                    self.empty_polls = 0
                elif self.empty_polls > POLLS_AFTER_THE_LAST_KEY:
                    return self.fault("the program still waits for a key after its last screen")
            if not self.events or self.events[-1] != "poll":
                self.events.append("poll")
            uc.reg_write(UC_X86_REG_AX, (ax & 0xFF00) | (0xFF if self.keys else 0x00))
        elif number == 0x21 and ah == 0x07:
            if not self.keys:
                return self.fault("a key read while none is waiting: it would wait forever")
            self.events.append("read key")
            if self.fresh_key:
                self.seen.append((bytes(uc.mem_read(VIDEO, SCREEN_W * SCREEN_H)), bytes(self.dac)))
                self.fresh_key = False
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


def compare(seed, number, seen, expected):
    shown, loaded = seen
    screen, dac = expected
    wrong = [] if shown == screen else [i for i in range(len(screen)) if shown[i] != screen[i]]
    check(not wrong, "seed %d, screen %d: %d of 64000 display bytes differ, first at column %d, row %d: %d, not %d" % (
        seed, number, len(wrong), wrong[0] % SCREEN_W, wrong[0] // SCREEN_W, shown[wrong[0]], screen[wrong[0]])
        if wrong else "")
    wrong = [i for i in range(768) if loaded[i] != dac[i]]
    check(not wrong, "seed %d, screen %d: DAC register %d holds %s, not %s" % (
        seed, number, wrong[0] // 3, list(loaded[wrong[0] // 3 * 3:][:3]), list(dac[wrong[0] // 3 * 3:][:3]))
        if wrong else "")


def run(args):
    if args.raw:
        check(not args.picture and not args.screen, "--raw is the viewer's: no --picture or --screen with it")
        width, height, _, _ = read_raw(args.raw)
        pictures = {"PICDATA": (width, height)}
        screens = [centred_screen(args.raw)]
        keys = [ARROW]
    else:
        named = read_pictures(args.picture)
        pictures = {name + "_PICDATA": picture[:2] for name, picture in named.items()}
        screens = [(display, bytes(NOT_LOADED if v is None else v for v in dac))
                   for display, dac in drawn_screens(args.screen, named)]
        keys = [ARROW if i % 2 == 0 else SPACE for i in range(len(screens))]

    if args.move_picture:
        dos = Dos(args.program, pictures, keys, 1, move_picture=args.move_picture)
        dos.run()
        caught = [f for f in dos.faults if "outside the picture's own bytes" in f or "at DS:0" in f]
        check(caught, "%s's pixels read a paragraph too far on, and nothing was caught: %s" % (
            args.move_picture, dos.faults[:3] or "no fault"))
        print("caught: %s" % caught[0])
        return

    if args.damage_picture:
        dos = Dos(args.program, pictures, keys, 1, damage_picture=args.damage_picture)
        dos.run()
        check(not dos.faults, "with %s damaged: %s" % (args.damage_picture, "; ".join(dos.faults[:3])))
        check(dos.status == 0, "with %s damaged: exit status %s" % (args.damage_picture, dos.status))
        check(len(dos.seen) == len(screens), "%d screens waited for a key, not %d" % (len(dos.seen), len(screens)))
        damaged = [number for number, description in enumerate(args.screen, 1)
                   if args.damage_picture + "@" in description or args.damage_picture + "[" in description]
        for number, (seen, expected) in enumerate(zip(dos.seen, screens), 1):
            if number in damaged:
                check(seen[0] != expected[0], "screen %d shows %s whole, damaged as it is" % (
                    number, args.damage_picture))
            else:
                compare(1, number, seen, expected)
        print("%s damaged: screens %s differ, the rest as expected, nothing touched outside" % (
            args.damage_picture, damaged))
        return

    # Different garbage on every run of the suite would make a failure hard to repeat.
    for seed in (1, 2):
        dos = Dos(args.program, pictures, keys, seed)
        dos.run()
        check(not dos.faults, "seed %d: %s" % (seed, "; ".join(dos.faults[:3])))
        check(dos.status == 0, "seed %d: exit status %s" % (seed, dos.status))
        if args.raw:
            check(dos.events == ["mode 13h", "load DAC", "poll", "read key", "mode 03h", "exit"],
                  "seed %d: the services were called as %s" % (seed, dos.events))
            check(dos.keys == ARROW[1:], "seed %d: the extended key's second byte was read too" % seed)
        else:
            check(dos.events[:1] == ["mode 13h"] and dos.events[-2:] == ["mode 03h", "exit"] and
                  dos.events.count("mode 13h") + dos.events.count("mode 03h") == 2,
                  "seed %d: the services were called as %s" % (seed, dos.events))
            check(not dos.keys, "seed %d: the key %s was left unread" % (seed, dos.keys))
        check(len(dos.seen) == len(screens), "seed %d: %d screens waited for a key, not %d" % (
            seed, len(dos.seen), len(screens)))
        for number, (seen, expected) in enumerate(zip(dos.seen, screens), 1):
            compare(seed, number, seen, expected)
        print("seed %d: %d bytes of stack used, %d left above the program's data" % (
            seed, dos.stack_top - dos.lowest_stack, dos.lowest_stack - dos.data_end))


def arguments(parser):
    parser.add_argument("--program", required=True)
    parser.add_argument("--raw")
    parser.add_argument("--picture", action="append", default=[])
    parser.add_argument("--screen", action="append", default=[])
    parser.add_argument("--move-picture")
    parser.add_argument("--damage-picture")


if __name__ == "__main__":
    sys.exit(run_test(run, arguments))
